# Doxygen input filter for the installed headers: their plain // comments are
# the reference.  A comment block right before a declaration documents it, and
# with the declarations after it up to the next blank line it forms a member
# group (DISTRIBUTE_GROUP_DOC gives the block to each of them: a constant
# list such as "constexpr UINT WM_NULL = 0, WM_CREATE = 1, ..." shares its
# comment); a comment after a declaration on its line documents that line.
# A block followed by a blank line (a file's banner) stays a plain comment.
# Usage: awk -f header-filter.awk FILE
function close_groups_at(d) {
    while (ngroups > 0 && groups[ngroups] >= d) { print "///@}"; ngroups-- }
}
function flush_block(as_doc,   i) {
    for (i = 1; i <= nblock; i++) {
        line = block[i]
        if (as_doc) sub(/\/\//, "///", line)
        print line
    }
    nblock = 0
}
function braces(s,   t, o, c) {
    t = s; sub(/\/\/.*/, "", t); gsub(/"[^"]*"/, "", t); gsub(/'[^']*'/, "", t)
    o = gsub(/\{/, "{", t); c = gsub(/\}/, "}", t)
    return o - c
}
BEGIN { depth = 0; ngroups = 0; nblock = 0 }
{
    raw = $0
    if (raw ~ /^[ \t]*\/\/[^\/!]/ || raw ~ /^[ \t]*\/\/$/) {      # a plain comment line
        if (nblock == 0) block_depth = depth
        block[++nblock] = raw
        next
    }
    if (nblock > 0) {
        if (raw ~ /^[ \t]*$/ || raw ~ /^[ \t]*#/ || raw ~ /^[ \t]*namespace/ || raw ~ /^[ \t]*}/) {
            flush_block(0)
        } else {
            close_groups_at(block_depth)
            print "///@{"
            groups[++ngroups] = block_depth
            flush_block(1)
        }
    }
    if (raw ~ /^[ \t]*$/) close_groups_at(depth)
    line = raw
    if (line !~ /^[ \t]*#/) sub(/[;,{][ \t]*\/\/ /, "&", line)
    if (line !~ /^[ \t]*#/ && match(line, /[;,{)][ \t]*\/\/ /)) {
        pre = substr(line, 1, RSTART + RLENGTH - 1); post = substr(line, RSTART + RLENGTH)
        sub(/\/\/ $/, "///< ", pre)
        line = pre post
    }
    d = braces(raw)
    if (d < 0) close_groups_at(depth + d + 1)
    print line
    depth += d
}
END { flush_block(0); close_groups_at(0) }
