# A machine-readable Debian copyright file without its header paragraph
# (none to drop with -v header=0), each pattern of its Files fields put under
# `prefix`. Lines starting with '#' are comments, as in other Debian control
# files, and are dropped.
BEGIN { if (header == "") header = 1 }
/^#/ { next }
header { if ($0 == "") header = 0; next }
/^Files:/ {
    files = 1
    sub(/^Files:[ \t]*/, "")
    line = "Files:"
    n = split($0, patterns, /[ \t]+/)
    for (i = 1; i <= n; i++) if (patterns[i] != "") line = line " " prefix patterns[i]
    print line
    next
}
files && /^[ \t]/ {
    n = split($0, patterns, /[ \t]+/)
    line = "      "
    for (i = 1; i <= n; i++) if (patterns[i] != "") line = line " " prefix patterns[i]
    print line
    next
}
{ files = 0; print }
