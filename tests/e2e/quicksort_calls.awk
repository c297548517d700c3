# Number of QuickSort calls that PROFILE-ME's SortMany makes for COUNT
# numbers: its RandomNumbers generator and SortNumbers' QuickSort, step for
# step, with the 32-bit unsigned arithmetic of the Pascal original.
# Usage: awk -v count=N -f quicksort_calls.awk
function quicksort(l, r,    i, j, pivot, t) {
  calls++
  i = l
  j = r
  pivot = a[int((l + r) / 2)]
  do {
    while (a[i] < pivot) i++
    while (a[j] > pivot) j--
    if (i <= j) {
      t = a[i]; a[i] = a[j]; a[j] = t
      i++
      j--
    }
  } while (i <= j)
  if (l < j) quicksort(l, j)
  if (i < r) quicksort(i, r)
}
# seed * 1103515245 + 12345 modulo 2^32, exact in doubles: the multiplier
# is split into its high and low 16 bits.
function next_seed(seed,    lo, hi) {
  lo = seed * 20077                      # 1103515245 mod 65536
  hi = (seed * 16838) % 65536            # 1103515245 div 65536
  return (lo + hi * 65536 + 12345) % 4294967296
}
BEGIN {
  seed = 12345
  for (k = 0; k < count; k++) {
    seed = next_seed(seed)
    a[k] = int(seed / 256) % 16777216
  }
  calls = 0
  if (count > 1) quicksort(0, count - 1)
  print calls
}
