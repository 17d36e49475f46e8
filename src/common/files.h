#pragma once
// Text files as sequences of records. A record ends at LF; a CR before the LF, or a lone CR
// (old Macintosh files), also ends the record and is not part of it.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/layout.h"

namespace lunvo {

// A text file opened for sequential reading. The whole file is taken into memory when it is
// opened, so that it can be rewound and stepped back one record at a time.
class InFile : public RecordSource {
 public:
  // Opens the named file (trailing blanks of the name are not part of it); false when it
  // cannot be opened or is not a regular file (a directory). A file already open is closed
  // first.
  bool open(std::string_view name);
  void close();
  bool is_open() const { return open_; }
  const std::string& name() const { return name_; }

  bool next_record(std::string& record) override;
  void rewind() { pos_ = 0; }
  // Steps back over the record last read (nothing happens at the start of the file).
  void backspace() {
    if (pos_ > 0) --pos_;
  }
  bool at_end() const { return pos_ >= records_.size(); }
  // The number of records read so far, and a return to such a point (a read that went over
  // several records steps back to where it began).
  std::size_t position() const { return pos_; }
  void seek(std::size_t position) { pos_ = std::min(position, records_.size()); }

 private:
  bool open_ = false;
  std::string name_;
  std::vector<std::string> records_;
  std::size_t pos_ = 0;
};

// Splits text into records by the record rule above.
std::vector<std::string> split_records(std::string_view text);

// A text file created or replaced for writing. Every write, flush and close is checked: the
// first that fails closes the file at once (nothing more goes to it) and stops the run with the
// output-failure report naming it.
class OutFile {
 public:
  OutFile() = default;
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;
  // A file still open here is on its way out of a stop: it is closed without a check, as a
  // destructor must not throw (every path that completes a file closes it itself).
  ~OutFile() { discard(); }

  // Creates or replaces the named file; false (with errno set) when it cannot be created.
  bool open(std::string_view name);
  // As open, but a file that cannot be created stops the run with the output-failure report.
  void create(std::string_view name);
  void close();
  void flush();
  // Closes the file without a check.
  void discard() noexcept;
  bool is_open() const { return f_ != nullptr; }
  const std::string& name() const { return name_; }

  // Writes formatted text as it stands (records already end with '\n'). Nothing happens when
  // the file is not open.
  void write(std::string_view text);
  template <class... A>
  void put(std::string_view layout, const A&... a) {
    write(fmt(layout, a...));
  }

 private:
  // Closes the file unchecked and stops the run, giving the system's reason (errno).
  [[noreturn]] void fail(int error);

  std::FILE* f_ = nullptr;
  std::string name_;
};

// Adds formatted records at the end of an existing file; when the file's last record has no
// line end, one is written first so that the text starts a record of its own. Returns 0, or the
// system's error number (errno) when the file cannot be opened or written.
int append_to_file(std::string_view name, std::string_view text);

// The system's text for an error number, e.g. "No space left on device".
std::string error_text(int error);

// The name as typed, without its trailing blanks.
std::string trim_name(std::string_view name);

}  // namespace lunvo
