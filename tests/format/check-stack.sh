#!/bin/bash
# An object's stack (the formatter's, the framebuffer console's): every
# frame, as the compiler reports it (-fstack-usage), must have a fixed
# size, and the deepest call chain through the object's own functions at
# most LIMIT bytes. The chains come from the object's calls: a direct call
# or tail jump to a function, and, for a call through a pointer, each of
# the object's static functions. The console below is not counted. With
# "outside", every pointer is the caller's (the formatter's sink, the
# console's mirror), and a call through one leads out of the object.
#   tests/format/check-stack.sh STACK_USAGE_FILE OBJECT LIMIT [outside]   (OBJECT built with -g)
set -u
su=$1 obj=$2 limit=$3 pointers=${4:-inside}
if [ ! -s "$su" ]; then
    echo "FAIL no stack figures in $su"
    exit 1
fi
# Lines: file:line:column:function <TAB> bytes <TAB> static|dynamic[,bounded]
unbounded=$(awk -F'\t' '$3 != "static" && $3 != "dynamic,bounded" { print $1 }' "$su")
if [ -z "$unbounded" ]; then
    echo "ok every frame has a bounded size"
else
    echo "FAIL frames of unbounded size: $unbounded"
fi

# Each function's symbol, kind, source line and name; the frames are found
# by line, and else by name (a clone may stand at the line of a helper
# inlined into it), since the compiler names a frame in its own way: Clang
# by its symbol, GCC by its declaration, with typedefs for the types and a
# variadic function as ")". A name is the qualified one, without its
# parameters or clone.
base() {
    sed -E 's/\(anonymous namespace\)/{anonymous}/g; s/ \[(clone|with) [^]]*\]//g; s/\(.*//; s/.* //'
}
{
    symbols=$(nm -l --defined-only "$obj" | awk '$2 ~ /^[tT]$/ && NF == 4 {
        sub(/^(\.\/)+/, "", $4); print $3, $2, $4 }')
    printf '%s\n' "$symbols" | cut -d' ' -f1 | c++filt | base | paste -d' ' <(printf '%s\n' "$symbols") - |
        sed 's/^/sym /'
    awk -F'\t' '{ split($1, f, ":"); print "frame", f[1] ":" f[2], $2, f[3] }' "$su"
    # GCC's lines: file:line:column:declaration.
    named=$(awk -F'\t' '{ n = split($1, f, ":"); if (f[3] ~ /^[0-9]+$/) {
        d = f[4]; for (i = 5; i <= n; i++) d = d ":" f[i]; print $2 "\t" d } }' "$su")
    [ -z "$named" ] || printf '%s\n' "$named" | cut -f2 | base |
        paste -d' ' - <(printf '%s\n' "$named" | cut -f1) | sed 's/^/named /'
    # A branch's target: the relocation that follows it, or else a
    # function's start in the same object. "call *" and "jmp *%reg" go
    # through a pointer; "jmp *table" is a switch.
    objdump -dr --no-show-raw-insn "$obj" | awk '
        /^[0-9a-f]+ <.*>:$/ { fn = $2; gsub(/[<>:]/, "", fn); branch = 0; next }
        /R_X86_64_/ {
            if (branch) { t = $3; sub(/[-+]0x[0-9a-f]+$/, "", t); print "call", fn, t }
            branch = 0; next }
        {
            branch = 0
            if ($2 !~ /^(call|jmp|j[a-z]+)$/) next
            if ($3 ~ /^\*%[a-z0-9]+$/ || ($2 == "call" && $3 ~ /^\*/)) { print "indirect", fn; next }
            if ($3 ~ /^\*/) next
            branch = 1
            if ($4 ~ /^<[^+]*>$/) { t = $4; gsub(/[<>]/, "", t); if (t != fn) print "call", fn, t }
        }'
} | awk -v limit="$limit" -v pointers="$pointers" '
    # Instances of one template share a line: each is given the largest
    # frame reported there.
    $1 == "sym" { kind[$2] = $3; at[$4] = at[$4] " " $2; n++; name[n] = $2; base_of[$2] = $5; next }
    # Overloads share a name: each is given the largest frame of that name.
    $1 == "named" { if ($3 > frame_named[$2]) frame_named[$2] = $3; next }
    # Clang names the frame by its symbol, but gives a function of an
    # included file the including file'"'"'s name.
    $1 == "frame" { if ($3 > frame_at[$2]) frame_at[$2] = $3; frame_of[$4] = $3; next }
    $1 == "call" { calls[$2] = calls[$2] " " $3; next }
    $1 == "indirect" { indirect[$2] = 1; next }
    # The deepest chain from f: its frame and its deepest callee.
    function depth(f,    i, m, d, best, c) {
        if (f in done) return done[f]
        if (f in busy) { cycle = f; return 0 }
        busy[f] = 1
        best = 0; chain[f] = ""
        m = split(calls[f], c, " ")
        if (f in indirect && pointers != "outside")
            for (i = 1; i <= n; i++) if (kind[name[i]] == "t") c[++m] = name[i]
        for (i = 1; i <= m; i++) {
            if (!(c[i] in kind)) continue # outside the object
            d = depth(c[i])
            if (d > best) { best = d; chain[f] = c[i] }
        }
        delete busy[f]
        done[f] = frame[f] + best
        return done[f]
    }
    END {
        if (n == 0) { print "FAIL no functions found"; exit 1 }
        for (l in at)
            if (l in frame_at) {
                m = split(at[l], here, " ")
                for (i = 1; i <= m; i++) frame[here[i]] = frame_at[l]
            }
        for (i = 1; i <= n; i++)
            if (!(name[i] in frame) && name[i] in frame_of) frame[name[i]] = frame_of[name[i]]
        for (i = 1; i <= n; i++)
            if (!(name[i] in frame) && base_of[name[i]] in frame_named) frame[name[i]] = frame_named[base_of[name[i]]]
        # An instance of a template may be placed at its first line of code,
        # inside the function: the closest frame above it in the file.
        for (l in at) {
            m = split(at[l], here, " ")
            split(l, fl, ":")
            best = -1
            for (f in frame_at) {
                split(f, ff, ":")
                if (ff[1] == fl[1] && ff[2] + 0 <= fl[2] + 0 && ff[2] + 0 > best) { best = ff[2] + 0; found = f }
            }
            for (i = 1; i <= m; i++)
                if (!(here[i] in frame) && best >= 0) frame[here[i]] = frame_at[found]
        }
        for (i = 1; i <= n; i++)
            if (!(name[i] in frame)) { print "FAIL no stack figure for " name[i]; exit 1 }
        deepest = 0
        for (i = 1; i <= n; i++) {
            d = depth(name[i])
            if (d > deepest) { deepest = d; top = name[i] }
        }
        if (cycle != "") { print "FAIL " cycle " is part of a recursion: no bound"; exit 1 }
        path = ""
        for (f = top; f != ""; f = chain[f]) path = path (path ? " -> " : "") f " " frame[f]
        verdict = deepest <= limit ? "ok at most" : "FAIL"
        printf "%s %d bytes of stack in a call chain (limit %d): %s\n", verdict, deepest, limit, path
    }' | c++filt
