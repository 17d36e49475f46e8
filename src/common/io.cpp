#include "common/io.h"

#include <istream>
#include <ostream>

#include "common/run_end.h"

namespace lunvo {

void Io::con_write(std::string_view text) {
  const bool open = text.empty() || text.back() != '\n';
  // A complete record goes out without its trailing blanks: a name field padded to 80
  // characters would otherwise run past the width of a terminal and wrap into an apparent
  // empty line. A record left open (a prompt ending in "==> ") keeps them; the listing, the
  // log and the files keep their records whole.
  for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
    const std::string_view record = text.substr(0, end);
    const std::size_t last = record.find_last_not_of(' ');
    out_ << record.substr(0, last == std::string_view::npos ? 0 : last + 1) << '\n';
    text.remove_prefix(end + 1);
  }
  out_ << text;
  // A prompt leaves its line open: make sure the user sees it before the read.
  if (open) out_.flush();
}

std::string Io::read_console_line() {
  std::string line;
  if (!std::getline(in_, line)) {
    out_ << '\n';
    end_run(kStatusFailed, " *** End of console input: the run stops");
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string Io::read_console_line_or_empty() {
  std::string line;
  if (!std::getline(in_, line)) return {};
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void Io::show_pause(std::string_view message) {
  if (!message.empty()) con("(1x,a)", message);
  out_.flush();
}

std::string Io::pause(std::string_view message) {
  show_pause(message);
  return read_console_line();
}

std::string Io::closing_pause(std::string_view message) {
  show_pause(message);
  return read_console_line_or_empty();
}

void Io::write_file(std::string_view name, std::string_view content) {
  OutFile file;
  file.create(name);
  file.write(content);
  file.close();
}

void Io::log_write(std::string_view text) {
  if (!replay_ && log.is_open()) log.write(text);
}

void Io::append_old_log(std::string_view text) {
  if (const int error = append_to_file(old_log.name(), text); error != 0) {
    output_failure(old_log.name(), "written", error_text(error));
  }
}

void Io::close_outputs() {
  log.close();
  listing.close();
}

void Io::report_late(const RunEnd& late, int& status) {
  if (!late.message.empty()) out_ << late.message << '\n';
  if (status == kStatusDone) status = late.status;
  if (late.listing.empty() || !listing.is_open()) return;
  // A listing that fails here is closed by its failure: its report reaches the console only.
  try {
    lst_write(late.listing);
  } catch (const RunEnd& listing_failed) {
    out_ << listing_failed.message << '\n';
  }
}

int Io::end_of_run(const RunEnd& end) {
  int status = end.status;
  if (!end.message.empty()) out_ << end.message << '\n';
  if (!end.listing.empty()) {
    try {
      lst_write(end.listing);
    } catch (const RunEnd& late) {
      report_late(late, status);
    }
  }
  try {
    log.close();
  } catch (const RunEnd& late) {
    report_late(late, status);
  }
  try {
    listing.close();
  } catch (const RunEnd& late) {
    report_late(late, status);
  }
  old_log.close();
  predictor_file.close();
  predictand_file.close();
  out_.flush();
  return status;
}

}  // namespace lunvo
