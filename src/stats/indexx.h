#pragma once
// A decreasing index sort.
#include <span>

namespace lunvo {

// indexx: fills index(1..n) with 1..n ordered so that values(index(1)) >= values(index(2))
// >= ... >= values(index(n)), n = values.size() (index holds at least n entries).
//
// The heapsort index routine INDEXX of Numerical Recipes (first edition) with both value
// comparisons reversed, which yields decreasing order: the heap is built from l = n/2 + 1
// downwards and shrunk from ir = n; in the sift the child with the smaller value is taken (the
// right one only when the left one's value is strictly greater) and the held element moves
// down while its value is strictly greater than that child's. Equal values keep the order the
// heap leaves them in, which callers' output depends on, so no other sort may stand in for it.
//
// Deliberate guards:
// - n = 1 gives index 1 (the published loop would read before the start of the index);
// - a NaN value compares false both ways and only changes where it ends up: the sort always
//   ends and never reads or writes outside 1..n.
void indexx(std::span<const float> values, std::span<int> index);

}  // namespace lunvo
