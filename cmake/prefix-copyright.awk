# A machine-readable Debian copyright file without its header paragraph
# (none to drop with -v header=0), each pattern of its Files fields put under
# `prefix`. Patterns that the copyright file `replacedBy` gives (before the
# prefix, as there) are left out, and a paragraph left with none is dropped:
# each pattern is then named once, by the file that knows its licence.
# Lines starting with '#' are comments, as in other Debian control files,
# and are dropped.
function addPatterns(text,    n, i, parts) {
    n = split(text, parts, /[ \t]+/)
    for (i = 1; i <= n; i++)
        if (parts[i] != "" && !(parts[i] in replaced))
            kept[++keptCount] = prefix parts[i]
}
BEGIN {
    if (header == "") header = 1
    if (replacedBy != "") {
        inFiles = 0
        while ((getline line < replacedBy) > 0) {
            if (line ~ /^#/) continue
            if (line ~ /^Files:/) {
                inFiles = 1
                sub(/^Files:[ \t]*/, "", line)
            } else if (!(inFiles && line ~ /^[ \t]/)) {
                inFiles = 0
                continue
            }
            n = split(line, parts, /[ \t]+/)
            for (i = 1; i <= n; i++) if (parts[i] != "") replaced[parts[i]] = 1
        }
        close(replacedBy)
    }
    RS = ""
    FS = "\n"
}
{
    out = ""
    hasFiles = 0
    keptCount = 0
    inFiles = 0
    for (f = 1; f <= NF; f++) {
        line = $f
        if (line ~ /^#/) continue
        if (line ~ /^Files:/) {
            hasFiles = inFiles = 1
            sub(/^Files:[ \t]*/, "", line)
            addPatterns(line)
            filesAt = length(out)
            continue
        }
        if (inFiles && line ~ /^[ \t]/) {
            addPatterns(line)
            continue
        }
        if (inFiles) {
            out = out filesField()
            inFiles = 0
        }
        out = out line "\n"
    }
    if (inFiles) out = out filesField()
    if (out == "") next # only comments
    if (header) { header = 0; next }
    if (hasFiles && keptCount == 0) next
    printf "%s%s", (printed++ ? "\n" : ""), out
}
function filesField(    text, i) {
    text = "Files:"
    for (i = 1; i <= keptCount; i++) text = text (i == 1 ? " " : "\n       ") kept[i]
    return text "\n"
}
