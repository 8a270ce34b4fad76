// A test suite sharing one throwaway PostgreSQL cluster: starting one takes
// seconds, so the suite starts it once and gives each test a new, empty
// database of its own.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/pg_cluster.h"

namespace qvox::testing {

class ClusterSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { cluster_ = std::make_unique<PgCluster>(); }
    static void TearDownTestSuite() { cluster_.reset(); }

    // The URL of a database made for this test.
    static std::string freshDatabase() {
        static int count = 0;
        return cluster_->createDatabase("test" + std::to_string(++count));
    }

    static inline std::unique_ptr<PgCluster> cluster_;
};

}  // namespace qvox::testing
