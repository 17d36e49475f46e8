#pragma once
// Fixed-length texts: answer buffers, names, labels and titles are blank-padded to their length.
#include <string>
#include <string_view>

namespace lunvo {

// Sets every character of the text to a blank (its length stays).
inline void blank(std::string& text) { text.assign(text.size(), ' '); }

// The text cut or blank-padded to exactly n characters.
inline std::string padded(std::string_view text, std::size_t n) {
  std::string s(text.substr(0, std::min(text.size(), n)));
  s.resize(n, ' ');
  return s;
}

// Places `part` into `text` from 1-based column `col`, within the text's length.
inline void put_at(std::string& text, std::size_t col, std::string_view part) {
  if (col < 1 || col > text.size()) return;
  const std::size_t room = text.size() - (col - 1);
  text.replace(col - 1, std::min(room, part.size()), part.substr(0, std::min(room, part.size())));
}

}  // namespace lunvo
