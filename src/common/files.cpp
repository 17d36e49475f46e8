#include "common/files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "common/run_end.h"

namespace lunvo {

std::string trim_name(std::string_view name) {
  std::size_t n = name.size();
  while (n > 0 && name[n - 1] == ' ') --n;
  return std::string(name.substr(0, n));
}

std::vector<std::string> split_records(std::string_view text) {
  std::vector<std::string> records;
  std::size_t start = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (c == '\n' || c == '\r') {
      records.emplace_back(text.substr(start, k - start));
      if (c == '\r' && k + 1 < text.size() && text[k + 1] == '\n') ++k;
      start = k + 1;
    }
  }
  // A last record without a line end is still a record.
  if (start < text.size()) records.emplace_back(text.substr(start));
  return records;
}

bool InFile::open(std::string_view name) {
  close();
  const std::string path = trim_name(name);
  // Only a regular file counts: a directory opens as a stream on some systems but holds no
  // records, and its name question must come again.
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  if (in.bad()) return false;
  records_ = split_records(all.str());
  name_ = path;
  pos_ = 0;
  open_ = true;
  return true;
}

void InFile::close() {
  open_ = false;
  records_.clear();
  pos_ = 0;
}

bool InFile::next_record(std::string& record) {
  if (!open_ || pos_ >= records_.size()) return false;
  record = records_[pos_++];
  return true;
}

std::string error_text(int error) { return std::strerror(error); }

int append_to_file(std::string_view name, std::string_view text) {
  const std::string path = trim_name(name);
  std::error_code ec;
  // Only a regular file is appended to.
  if (path.empty() || !std::filesystem::exists(path, ec)) return ENOENT;
  if (std::filesystem::is_directory(path, ec)) return EISDIR;
  if (!std::filesystem::is_regular_file(path, ec)) return EINVAL;
  std::FILE* f = std::fopen(path.c_str(), "rb+");
  if (f == nullptr) return errno != 0 ? errno : EIO;
  // The first failure is the one reported; errno is taken as soon as it happens.
  int error = 0;
  const auto check = [&](bool ok) {
    if (!ok && error == 0) error = errno != 0 ? errno : EIO;
    return ok && error == 0;
  };
  errno = 0;
  bool ok = check(std::fseek(f, 0, SEEK_END) == 0);
  const long size = ok ? std::ftell(f) : -1;
  ok = ok && check(size >= 0);
  if (ok && size > 0) {
    // The last byte tells whether the last record has its line end.
    ok = check(std::fseek(f, -1, SEEK_END) == 0);
    const int last = ok ? std::fgetc(f) : EOF;
    ok = ok && check(last != EOF) && check(std::fseek(f, 0, SEEK_END) == 0);
    if (ok && last != '\n' && last != '\r') ok = check(std::fputc('\n', f) != EOF);
  }
  if (ok && !text.empty()) ok = check(std::fwrite(text.data(), 1, text.size(), f) == text.size());
  check(std::fclose(f) == 0);
  return error;
}

bool OutFile::open(std::string_view name) {
  discard();
  const std::string path = trim_name(name);
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  f_ = std::fopen(path.c_str(), "wb");
  if (f_ == nullptr) return false;
  name_ = path;
  return true;
}

void OutFile::create(std::string_view name) {
  errno = 0;
  if (open(name)) return;
  const int error = errno != 0 ? errno : EIO;
  output_failure(trim_name(name), "created", error_text(error));
}

void OutFile::discard() noexcept {
  if (f_ != nullptr) {
    std::fclose(f_);
    f_ = nullptr;
  }
}

void OutFile::fail(int error) {
  discard();
  output_failure(name_, "written", error_text(error != 0 ? error : EIO));
}

void OutFile::close() {
  if (f_ == nullptr) return;
  std::FILE* f = f_;
  f_ = nullptr;  // fclose releases the stream whether or not it succeeds
  errno = 0;
  if (std::fclose(f) != 0) output_failure(name_, "written", error_text(errno != 0 ? errno : EIO));
}

void OutFile::flush() {
  if (f_ == nullptr) return;
  errno = 0;
  if (std::fflush(f_) != 0) fail(errno);
}

void OutFile::write(std::string_view text) {
  if (f_ == nullptr || text.empty()) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), f_) != text.size()) fail(errno);
}

}  // namespace lunvo
