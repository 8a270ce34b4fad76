// The wait cursor over the whole program while a step may keep the event
// loop waiting (the finish waits for the results file's lock). begin() puts
// it up once; end(), or the end of the owner's scope, takes it down again,
// also when the step fails.
#pragma once

namespace qvox::window {

class BusyCursor {
public:
    BusyCursor() = default;
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    void begin();
    void end();
    bool isOn() const noexcept { return on_; }

private:
    bool on_ = false;
};

}  // namespace qvox::window
