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
  if (!file.open(name)) input_error("Cannot create the file", "opening for writing", name);
  file.write(content);
  file.close();
}

void Io::log_write(std::string_view text) {
  if (!replay_ && log.is_open()) log.write(text);
}

void Io::append_old_log(std::string_view text) {
  if (!append_to_file(old_log.name(), text)) input_error("Cannot append to the file", "writing", old_log.name());
}

void Io::flush_all() {
  out_.flush();
  listing.flush();
  log.flush();
}

void Io::close_all() {
  out_.flush();
  listing.close();
  log.close();
  old_log.close();
  predictor_file.close();
  predictand_file.close();
}

}  // namespace lunvo
