# Checks one run of a call graph file (.cgr) against itself and against the
# result file (.txt) of the same run, and lists its call paths.
#
#   awk -v run=N -f check_cgr.awk PROG.cgr PROG.txt
#
# Prints one "ERROR: ..." line per fault and, unless -v quiet=1, one line
# per node: "<thread>:<method>/<method>/... <calls>", methods named
# class.method (or method), in file order. Checks: the header's node count,
# ids 1..count in order, parents listed before their children and of the
# same thread, a node's total at least its self time and at least the sum
# of its children's totals; per method, the sum of calls and of self times
# equal the result file's calls and own sum, and the sum of totals over the
# nodes without an ancestor of the same method equals its sum with callees
# (the last one only for a graph that was not folded). A folded graph keeps
# the sum of all self times equal to the result file's.
BEGIN { FS = ";" }
FNR == 1 { file++ }
file == 1 && $1 == "RUN" { inrun = ($2 == run); if (inrun) { seen = 1; count = $3; folded = $4; limit = $5 } next }
file == 1 && inrun && $1 == "M" { name[$2] = ($4 == "---") ? $5 : $4 "." $5; mkey[$2] = $5 "|" $4; next }
file == 1 && inrun && $1 == "N" {
  n++
  id = $2
  if (id != n) print "ERROR: node " id " where " n " was due"
  if ($3 != 0 && !($3 in meth)) print "ERROR: node " id " before its parent " $3
  if ($3 != 0 && thread[$3] != $4) print "ERROR: node " id " of thread " $4 " under a node of thread " thread[$3]
  parent[id] = $3; thread[id] = $4; meth[id] = $5; calls[id] = $6; self[id] = $7; total[id] = $8
  if (self[id] > total[id]) print "ERROR: node " id " self " $7 " above its total " $8
  kids[$3] += $8
  next
}
file == 2 && $1 == run { fcalls[$4 "|" $3] = $6; fown[$4 "|" $3] = $8; fwith[$4 "|" $3] = $10; fself += $8; next }
END {
  if (!seen) { print "ERROR: no call graph of run " run; exit }
  if (n != count) print "ERROR: header counts " count " nodes, the run has " n
  for (i = 1; i <= n; i++) {
    if (kids[i] > total[i]) print "ERROR: children of node " i " total " kids[i] ", above its " total[i]
    nm = name[meth[i]]
    key = mkey[meth[i]]
    mcalls[key] += calls[i]; mself[key] += self[i]; allself += self[i]
    outer = 1
    for (p = parent[i]; p != 0; p = parent[p]) if (meth[p] == meth[i]) { outer = 0; break }
    if (outer) mtotal[key] += total[i]
    path = nm
    for (p = parent[i]; p != 0; p = parent[p]) path = name[meth[p]] "/" path
    if (!quiet) print thread[i] ":" path " " calls[i]
  }
  if (folded) {
    if (allself != fself) print "ERROR: folded graph: self times add up to " allself ", the result file's to " fself
  } else {
    for (k in fcalls) {
      if (mcalls[k] != fcalls[k]) print "ERROR: " k ": calls " mcalls[k] " in the graph, " fcalls[k] " in the result file"
      if (mself[k] != fown[k]) print "ERROR: " k ": self " mself[k] " in the graph, own " fown[k] " in the result file"
      if (mtotal[k] != fwith[k]) print "ERROR: " k ": total " mtotal[k] " in the graph, " fwith[k] " with callees in the result file"
    }
    for (k in mcalls) if (!(k in fcalls)) print "ERROR: " k " in the graph only"
  }
}
