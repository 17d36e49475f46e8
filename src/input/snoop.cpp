#include "input/snoop.h"

#include <string>

#include "common/dialogue.h"
#include "common/run_end.h"

namespace lunvo {
namespace {

constexpr int kShownLines = 5;     // lines shown from each end of a file of 10 records or more
constexpr int kRecordWidth = 80;   // a record is shown cut or padded to this width
constexpr int kMaxSkip = 9;

// Reads the next record as text into an 80-character buffer; the end of the file ends the run
// with the input-error report.
std::string next_text(InFile& file) {
  std::string buffer(kRecordWidth, ' ');
  const ReadResult r = read(file, "(a)", buffer);
  if (!r.ok()) input_error(r.message, "reading", file.name());
  return buffer;
}

}  // namespace

void snoop(Io& io, InFile& file) {
  file.rewind();
  int n = 0;
  std::string record;
  while (file.next_record(record)) ++n;
  io.con("(/1x,'Snooping in the data file:')");
  io.con("(1X,'Number of records in the file: ',I4)", n);

  const int k = n < 2 * kShownLines ? n / 2 : kShownLines;
  file.rewind();
  io.con("(1X,'First and last ',I1,' lines from the file:')", k);
  io.con("(1x,'.........1.........2.........3.........4.....','....5.........6.........7.........8')");
  const std::string separator = [] {
    std::string s;
    for (int i = 0; i < kRecordWidth / 2; ++i) s += "- ";
    return s;
  }();
  // The separator follows record k (with k = 0: before any record) when records remain.
  if (k == 0 && n > 0) io.con("(1X,A)", separator);
  for (int i = 1; i <= n; ++i) {
    const std::string text = next_text(file);
    if (i <= k) io.con("(1X,A)", text);
    if (i == k && n > k) io.con("(1X,A)", separator);
    if (i > n - k) io.con("(1X,A)", text);
  }
  file.rewind();

  std::string answer;
  std::string line;
  int skip = 0;
  for (;;) {
    read_answer(io, {"(/1X,'Skip how many lines (Max = 9)',T45,'==> ',$)", 1, kStop}, answer, &line);
    if (!within_field(io, line, 1)) continue;  // one digit: "12" is asked again
    if (answer[0] == ' ' || answer[0] == '0') return;
    if (convert_answer(answer, "(I1)", skip) && skip >= 0 && skip <= kMaxSkip) break;
  }
  for (int i = 0; i < skip; ++i) next_text(file);
}

}  // namespace lunvo
