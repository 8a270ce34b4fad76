# What a Unix user would write instead of q_vox_results --csv: one pass that
# splits each record on ": ", checks its numbers, computes the same scores
# and prints the same CSV columns. It is spared the code page conversion and
# the formula guard, so it does less work than the program it is set against.
#   awk -f score.awk q_vox_dat.txt > results.csv
function lim(c) { return c > 20 ? 20 : c }
function opt(defined, value) { return defined ? sprintf("%.4f", value) : "" }
BEGIN {
    FS = ": "
    printf "file,line,identity,raw,adjusted,word_list,c1,c2,c3,c4,c5,c0,hits,false_alarms,h,f,h_minus_f,cfg,delta_m,isdt,correct_av,flags,finished_utc,code\r\n"
}
{
    sub(/\r$/, "")
    if ($0 ~ /^[ \t]*$/) next
    n = NF
    c0 = $n
    sub(/ $/, "", c0)
    m = split($(n - 1), b, " ")
    if (n < 5 || m < 5 || c0 !~ /^[0-9]+$/ || $(n - 2) !~ /^[0-9]+$/ || $(n - 3) !~ /^[0-9]+$/) {
        print FILENAME ":" FNR ": not a result record" > "/dev/stderr"
        next
    }
    c1 = b[m - 4]; c2 = b[m - 3]; c3 = b[m - 2]; c4 = b[m - 1]; c5 = b[m]
    if ((c1 c2 c3 c4 c5) !~ /^[0-9]+$/) {
        print FILENAME ":" FNR ": not a result record" > "/dev/stderr"
        next
    }
    c0 += 0; c1 += 0; c2 += 0; c3 += 0; c4 += 0; c5 += 0
    label = m > 5 ? b[1] : ""
    for (i = 2; i <= m - 5; i++) label = label " " b[i]
    id = $1
    for (i = 2; i <= n - 4; i++) id = id ": " $i
    if (id ~ /[",]/) { gsub(/"/, "\"\"", id); id = "\"" id "\"" }

    limited = lim(c1) + lim(c2) + lim(c3) + lim(c4) + lim(c5)
    h = limited / 100
    f = lim(c0) / 20
    hf = h - f
    adjusted = 0
    for (i = 1; i <= 5; i++) { c = b[m - 5 + i] + 0; if (c > c0) adjusted += c - c0 }
    cfg = f < 1 ? hf / (1 - f) : 0
    dm = (f < 1 && h > 0) ? cfg - f / h : 0
    isdtDefined = 0
    if (h >= f && h > 0) {
        a = 4 * h * (1 - f); bb = hf * (1 + hf)
        if (a - bb != 0) { isdtDefined = 1; isdt = 1 - (a - 2 * bb) / (a - bb) }
    }
    flags = ""
    if (c1 > 20 || c2 > 20 || c3 > 20 || c4 > 20 || c5 > 20 || c0 > 20) flags = "over_20"
    if (c0 >= 5) flags = flags (flags == "" ? "" : ";") "fa_high"
    if (limited <= lim(c0) * 5) flags = flags (flags == "" ? "" : ";") "no_discrimination"
    if ($(n - 3) + 0 != limited * 50) flags = flags (flags == "" ? "" : ";") "raw_mismatch"
    if ($(n - 2) + 0 != adjusted * 50) flags = flags (flags == "" ? "" : ";") "adjusted_mismatch"

    printf "%s,%d,%s,%s,%s,%s,%d,%d,%d,%d,%d,%d,%d,%d,%.4f,%.4f,%.4f,%s,%s,%s,%.2f,%s,,\r\n",
        FILENAME, FNR, id, $(n - 3), $(n - 2), label, c1, c2, c3, c4, c5, c0,
        c1 + c2 + c3 + c4 + c5, c0, h, f, hf, opt(f < 1, cfg), opt(f < 1 && h > 0, dm),
        opt(isdtDefined, isdt), 50 * (h + 1 - f), flags
}
