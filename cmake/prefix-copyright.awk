# A machine-readable Debian copyright file without its header paragraph,
# each pattern of its Files fields put under `prefix`.
BEGIN { header = 1 }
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
