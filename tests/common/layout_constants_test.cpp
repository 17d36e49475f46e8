// Every layout written into the program's sources must compile, so that a typo in one fails
// here and not in a user's run. The sources are scanned for string literals (adjacent literals
// joined, comments and character literals stepped over) whose text begins with "(" and ends
// with ")".
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/layout.h"

namespace lunvo {
namespace {

struct Literal {
  std::string text;
  int line = 0;
};

// The string literals of a C++ source, adjacent ones joined as the compiler joins them.
class LiteralScanner {
 public:
  explicit LiteralScanner(std::string src) : s_(std::move(src)) {}

  std::vector<Literal> run() {
    std::vector<Literal> out;
    bool joining = false;  // the last token was a string literal
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == '\n') ++line_;
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++i_;
      } else if (starts("//")) {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
      } else if (starts("/*")) {
        const std::size_t end = s_.find("*/", i_ + 2);
        const std::size_t stop = end == std::string::npos ? s_.size() : end + 2;
        for (; i_ < stop; ++i_) line_ += s_[i_] == '\n';
      } else if (const int prefix = c == '"' ? 1 : string_prefix(); prefix > 0) {
        const int line = line_;
        const bool raw = prefix > 1 && s_[i_ + static_cast<std::size_t>(prefix) - 2] == 'R';
        i_ += static_cast<std::size_t>(prefix);
        std::string text = string_literal(raw);
        if (joining) {
          out.back().text += text;
        } else {
          out.push_back({std::move(text), line});
        }
        joining = true;
        continue;
      } else if (c == '\'') {
        char_literal();
      } else if (std::isdigit(static_cast<unsigned char>(c))) {
        number();  // steps over digit separators such as 1'000
      } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_')) ++i_;
      } else {
        ++i_;
      }
      joining = joining && (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/');
    }
    return out;
  }

 private:
  bool starts(std::string_view t) const { return s_.compare(i_, t.size(), t) == 0; }

  // The length of an encoding or raw prefix with its quote at the position (u8", R", u8R"...),
  // 0 when there is none.
  int string_prefix() const {
    if (i_ > 0 && (std::isalnum(static_cast<unsigned char>(s_[i_ - 1])) || s_[i_ - 1] == '_')) return 0;
    for (std::string_view p : {"u8R\"", "uR\"", "UR\"", "LR\"", "R\"", "u8\"", "u\"", "U\"", "L\""}) {
      if (starts(p)) return static_cast<int>(p.size());
    }
    return 0;
  }

  // The literal whose opening quote has just been passed.
  std::string string_literal(bool raw) {
    std::string text;
    if (raw) {
      const std::size_t open = s_.find('(', i_);
      std::string close = ")";  // ")delimiter\""
      close.append(s_, i_, open - i_);
      close += '"';
      const std::size_t end = open == std::string::npos ? open : s_.find(close, open);
      if (end == std::string::npos) {
        i_ = s_.size();
        return text;
      }
      text = s_.substr(open + 1, end - open - 1);
      for (char ch : text) line_ += ch == '\n';
      i_ = end + close.size();
      return text;
    }
    while (i_ < s_.size() && s_[i_] != '"') {
      if (s_[i_] == '\\' && i_ + 1 < s_.size()) {
        text += escape(s_[i_ + 1]);
        i_ += 2;
      } else {
        text += s_[i_++];
      }
    }
    ++i_;
    return text;
  }

  static char escape(char c) {
    switch (c) {
      case 'n': return '\n';
      case 't': return '\t';
      case 'r': return '\r';
      case '0': return '\0';
      default: return c;  // \" \' \\ \?
    }
  }

  void char_literal() {
    ++i_;
    while (i_ < s_.size() && s_[i_] != '\'' && s_[i_] != '\n') i_ += s_[i_] == '\\' ? 2 : 1;
    ++i_;
  }

  void number() {
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_') {
        ++i_;
      } else if (c == '\'' && i_ + 1 < s_.size() && std::isalnum(static_cast<unsigned char>(s_[i_ + 1]))) {
        ++i_;
      } else if ((c == '+' || c == '-') && (s_[i_ - 1] == 'e' || s_[i_ - 1] == 'E' || s_[i_ - 1] == 'p' || s_[i_ - 1] == 'P')) {
        ++i_;
      } else {
        break;
      }
    }
  }

  std::string s_;
  std::size_t i_ = 0;
  int line_ = 1;
};

TEST(LayoutConstants, EveryLayoutInTheSourcesCompiles) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(LUNVO_SOURCE_DIR) / "src";
  ASSERT_TRUE(fs::is_directory(root)) << root;
  int found = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const fs::path& p = entry.path();
    if (!entry.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h")) continue;
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    for (const Literal& lit : LiteralScanner(text.str()).run()) {
      if (lit.text.size() < 2 || lit.text.front() != '(' || lit.text.back() != ')') continue;
      ++found;
      LayoutError e = LayoutError::kErrorInFormat;
      EXPECT_TRUE(layout_compiles(lit.text, &e))
          << p.lexically_relative(root).string() << ":" << lit.line << ": " << lit.text << "\n  "
          << layout_error_text(e);
    }
  }
  EXPECT_GT(found, 0) << "no layout found under " << root << ": is the scanner broken?";
}

// The scanner itself, on the forms that could hide a layout or fake one.
TEST(LayoutConstants, ScannerFindsLiteralsAsTheCompilerSeesThem) {
  const std::string src =
      "// \"(not a layout: in a comment)\"\n"
      "/* \"(nor this)\" */\n"
      "char q = '\"'; char e = '\\''; int n = 1'000'000;\n"
      "auto a = \"(1x,\" \"'joined')\"; // and a comment\n"
      "auto b = \"(t10,\\\"quoted\\\")\";\n"
      "auto c = R\"x((i4))x\"; auto d = u8\"(i5)\";\n";
  std::vector<std::string> texts;
  for (const Literal& lit : LiteralScanner(src).run()) texts.push_back(lit.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"(1x,'joined')", "(t10,\"quoted\")", "(i4)", "(i5)"}));
}

}  // namespace
}  // namespace lunvo
