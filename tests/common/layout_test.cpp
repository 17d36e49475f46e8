#include "common/layout.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace lunvo {
namespace {

// The message of the logic_error that f throws ("" when it throws none).
template <class F>
std::string logic_error_of(F f) {
  try {
    f();
  } catch (const std::logic_error& e) {
    return e.what();
  }
  return "";
}

// ---------------------------------------------------------------------------------------------
// Writing

TEST(LayoutWrite, IntegerFields) {
  EXPECT_EQ(fmt("(i4)", 42), "  42\n");
  EXPECT_EQ(fmt("(i4)", -42), " -42\n");
  EXPECT_EQ(fmt("(i1)", 0), "0\n");
  EXPECT_EQ(fmt("(i3)", 999), "999\n");
  EXPECT_EQ(fmt("(i3)", 1000), "***\n");
  EXPECT_EQ(fmt("(i3)", -100), "***\n");
  EXPECT_EQ(fmt("(i3)", -99), "-99\n");
  EXPECT_EQ(fmt("(I12)", 5000000000LL), "  5000000000\n");
  EXPECT_EQ(fmt("(3i3)", std::vector<int>{1, -2, 300}), "  1 -2300\n");
}

TEST(LayoutWrite, RealFieldsRoundFromTheExactValue) {
  EXPECT_EQ(fmt("(f8.3)", 0.5f), "   0.500\n");
  EXPECT_EQ(fmt("(f8.3)", 12345.678f), "********\n");
  EXPECT_EQ(fmt("(f8.3)", 1234.5677f), "1234.568\n");
  EXPECT_EQ(fmt("(f8.2)", -3.14159f), "   -3.14\n");
  EXPECT_EQ(fmt("(f4.0)", 95.0f), " 95.\n");
  EXPECT_EQ(fmt("(f5.0)", 1999.0f), "1999.\n");
  // Exact binary halves are ties: away from zero.
  EXPECT_EQ(fmt("(f5.2)", 0.125f), " 0.13\n");
  EXPECT_EQ(fmt("(f5.2)", 0.375f), " 0.38\n");
  EXPECT_EQ(fmt("(f5.2)", -0.125f), "-0.13\n");
  EXPECT_EQ(fmt("(f3.0)", 2.5f), " 3.\n");
  EXPECT_EQ(fmt("(f3.0)", 0.5f), " 1.\n");
  EXPECT_EQ(fmt("(f6.1)", -0.25f), "  -0.3\n");
  // Not ties, although the decimal text looks like one: the float lies on one side.
  EXPECT_EQ(fmt("(f5.1)", 0.15f), "  0.2\n");  // 0.150000006
  EXPECT_EQ(fmt("(f5.1)", 0.45f), "  0.4\n");  // 0.449999988
  EXPECT_EQ(fmt("(f12.9)", 0.1f), " 0.100000001\n");
  // A carry that no longer fits.
  EXPECT_EQ(fmt("(f5.3)", 9.9996f), "*****\n");
  EXPECT_EQ(fmt("(f5.3)", 0.9996f), "1.000\n");
  // The leading zero goes when there is no room for it.
  EXPECT_EQ(fmt("(f3.1)", 0.5f), "0.5\n");
  EXPECT_EQ(fmt("(f2.1)", 0.5f), ".5\n");
  EXPECT_EQ(fmt("(f3.1)", -0.5f), "-.5\n");
  EXPECT_EQ(fmt("(f2.1)", -0.5f), "**\n");
  EXPECT_EQ(fmt("(f2.0)", 0.3f), "0.\n");
  EXPECT_EQ(fmt("(f1.0)", 0.3f), "*\n");
  EXPECT_EQ(fmt("(f4.4)", 0.5f), "****\n");
  // A negative value that rounds to zero keeps its sign; negative zero has none.
  EXPECT_EQ(fmt("(f8.3)", -0.0001f), "  -0.000\n");
  EXPECT_EQ(fmt("(f5.3)", -0.0001f), "-.000\n");
  EXPECT_EQ(fmt("(f6.2)", -0.0f), "  0.00\n");
  EXPECT_EQ(fmt("(f8.0)", 1e20f), "********\n");
  EXPECT_EQ(fmt("(f45.1)", 3e38f), "    300000000549775575777803994281145270272.0\n");
  // E, D and G write as F.
  EXPECT_EQ(fmt("(e10.3,d6.1,g5.2)", 1.5f, 2.25f, -1.0f), "     1.500   2.3-1.00\n");
  EXPECT_EQ(fmt("(3f6.2)", std::vector<float>{1.0f, -1.0f, 0.005f}), "  1.00 -1.00  0.00\n");
}

TEST(LayoutWrite, NotANumberAndInfinities) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(fmt("(f8.3)", nan), "     NaN\n");
  EXPECT_EQ(fmt("(f3.1)", nan), "NaN\n");
  EXPECT_EQ(fmt("(f2.1)", nan), "**\n");
  EXPECT_EQ(fmt("(f8.3)", inf), "     Inf\n");
  EXPECT_EQ(fmt("(f7.3)", inf), "    Inf\n");
  EXPECT_EQ(fmt("(f9.2)", -inf), "     -Inf\n");
  EXPECT_EQ(fmt("(f8.2)", -inf), "    -Inf\n");
  EXPECT_EQ(fmt("(f3.0)", -inf), "***\n");
}

TEST(LayoutWrite, TextFields) {
  EXPECT_EQ(fmt("(a)", "abc"), "abc\n");
  EXPECT_EQ(fmt("(a)", ""), "\n");
  EXPECT_EQ(fmt("(a5)", "abc"), "  abc\n");
  EXPECT_EQ(fmt("(a2)", "abc"), "ab\n");
  EXPECT_EQ(fmt("(a3)", std::string("xyz")), "xyz\n");
  EXPECT_EQ(fmt("(1x,a,'|')", std::string_view("ok")), " ok|\n");
}

TEST(LayoutWrite, LiteralsPositionsAndRecords) {
  EXPECT_EQ(fmt("(/1x,'Title: ',$)"), "\n Title: ");
  EXPECT_EQ(fmt("(1H1/T5,'Heading')"), "1\n    Heading\n");
  EXPECT_EQ(fmt("(3H'a ,'|')"), "'a |\n");
  EXPECT_EQ(fmt("('It''s',\"a \"\"b\"\"\")"), "It'sa \"b\"\n");
  EXPECT_EQ(fmt("(/)"), "\n\n");
  EXPECT_EQ(fmt("(2/)"), "\n\n\n");
  EXPECT_EQ(fmt("()"), "\n");
  EXPECT_EQ(fmt("('a'//'b')"), "a\n\nb\n");
  // T goes back and overwrites; the gap left by T or X is blank.
  EXPECT_EQ(fmt("(t10,'abc',t5,'xy')"), "    xy   abc\n");
  EXPECT_EQ(fmt("('abcdef',t2,'XY')"), "aXYdef\n");
  EXPECT_EQ(fmt("(i2,3x,i2)", 1, 2), " 1    2\n");
  // A move at the end writes nothing; a blank written by "1x" before text is kept.
  EXPECT_EQ(fmt("(i2,5x)", 7), " 7\n");
  EXPECT_EQ(fmt("(i2,t20)", 7), " 7\n");
  EXPECT_EQ(fmt("(1x)"), "\n");
  EXPECT_EQ(fmt("(x,'a')"), " a\n");
  EXPECT_EQ(fmt("(1x,'Ask',t10,'==> ',t10,$)"), " Ask     ==> ");
  // Commas left out next to slashes and literals, an empty last item, blanks, tabs, case.
  EXPECT_EQ(fmt("(5x'd = 'i2/'e')", 7), "     d =  7\ne\n");
  EXPECT_EQ(fmt("(1x,'Period: 't12,i4)", 1900), " Period:   1900\n");
  EXPECT_EQ(fmt("(/2x,'up to ',)"), "\n  up to \n");
  EXPECT_EQ(fmt("( 1 X , \t I 3 ,F5 . 1 )", 4, 2.5f), "   4  2.5\n");
  EXPECT_EQ(fmt("(T3,A,X,I2,F4.1)", "z", 5, 1.0f), "  z  5 1.0\n");
  EXPECT_EQ(fmt("(i2) and what follows is not looked at", 5), " 5\n");
}

TEST(LayoutWrite, ItemsUsedUpEndTheTransferAtTheNextDataDescriptor) {
  EXPECT_EQ(fmt("(1x,'Title: ',a50)"), " Title: \n");
  EXPECT_EQ(fmt("(i2,' and ',i2,' end')", 1), " 1 and \n");
  EXPECT_EQ(fmt("(i2,' then'/'next',$)", 1), " 1 then\nnext");
}

TEST(LayoutWrite, ReversionResumesAtTheLastTopLevelGroup) {
  // Without a group: the whole layout again, on a new record.
  EXPECT_EQ(fmt("(2i3)", std::vector<int>{1, 2, 3, 4, 5}), "  1  2\n  3  4\n  5\n");
  // With groups: the last top-level one, with its repeat count; the literal after the group
  // is still written once the items are used up, the one before it is not repeated.
  EXPECT_EQ(fmt("('a',i1,2('b',i1),'c')", std::vector<int>{1, 2, 3, 4, 5}), "a1b2b3c\nb4b5c\n");
  EXPECT_EQ(fmt("('a',i1,2('b',i1),'c')", std::vector<int>{1, 2, 3, 4, 5, 6, 7}),
            "a1b2b3c\nb4b5c\nb6b7c\n");
  // Nested groups: the outer one is the point of reversion, and it repeats its inner group.
  EXPECT_EQ(fmt("(i1,2('(',2(i1),')'),'|')", std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}),
            "1(23)(45)|\n(67)(8\n");
  EXPECT_EQ(fmt("(t10,i4,i8,f8.3,1x,2f7.3/(44x,2f7.3))", 1, 2, 0.5f,
                std::vector<float>{1, 2, 3, 4, 5}),
            std::string(9, ' ') + "   1       2   0.500   1.000  2.000\n" + std::string(44, ' ') +
                "  3.000  4.000\n" + std::string(44, ' ') + "  5.000\n");
}

TEST(LayoutWrite, WideRecordsAreWrittenQuickly) {
  std::vector<float> row(3301);
  for (std::size_t k = 0; k < row.size(); ++k) row[k] = static_cast<float>(k) * 0.25f - 100.0f;
  std::string all;
  for (int year = 0; year < 200; ++year) all += fmt("(i5,10000f8.3)", 1800 + year, row);
  const std::string first = fmt("(i5,10000f8.3)", 1800, row);
  ASSERT_EQ(first.size(), 5 + 3301 * 8 + 1u);
  EXPECT_EQ(first.substr(0, 21), " 1800-100.000 -99.750");
  EXPECT_EQ(first.substr(first.size() - 9), " 725.000\n");
  EXPECT_EQ(all.size(), 200 * first.size());
}

TEST(LayoutWrite, ProgrammingErrorsThrowAndNameTheLayoutAndItem) {
  EXPECT_EQ(logic_error_of([] { fmt("(i4)", 1.5f); }),
            "layout \"(i4)\": item 1 (argument 1) is a real, which descriptor I cannot transfer");
  EXPECT_EQ(logic_error_of([] { fmt("(3i2,i2)", std::vector<int>{1, 2}, 3.0f); }),
            "layout \"(3i2,i2)\": item 3 (argument 2) is a real, which descriptor I cannot transfer");
  EXPECT_NE(logic_error_of([] { fmt("(f4.1)", 1); }), "");
  EXPECT_NE(logic_error_of([] { fmt("(a)", 3); }), "");
  EXPECT_NE(logic_error_of([] { fmt("(i3)", "abc"); }), "");
  EXPECT_EQ(logic_error_of([] { fmt("(i4,,i5)", 1); }), "layout \"(i4,,i5)\": Error in format string");
  // Items left over and nothing to take them: an error, not an endless loop.
  EXPECT_NE(logic_error_of([] { fmt("('abc')", 1); }), "");
  EXPECT_NE(logic_error_of([] { fmt("(i1,('x'))", 1, 2); }), "");
}

// ---------------------------------------------------------------------------------------------
// Layout errors

struct BadLayout {
  const char* layout;
  LayoutError error;
  const char* text;
};

TEST(LayoutCompile, EachErrorHasItsOwnMessage) {
  const BadLayout cases[] = {
      {"i4)", LayoutError::kMissingOpen, "Format string missing opening ("},
      {"", LayoutError::kMissingOpen, "Format string missing opening ("},
      {"(i4", LayoutError::kUnmatchedParens, "Format string has unmatched parens"},
      {"((i4)", LayoutError::kUnmatchedParens, "Format string has unmatched parens"},
      {"(i4,2", LayoutError::kUnmatchedParens, "Format string has unmatched parens"},
      {"('abc)", LayoutError::kUnmatchedQuotes, "Format string has unmatched quotes"},
      {"(\"it''s)", LayoutError::kUnmatchedQuotes, "Format string has unmatched quotes"},
      {"(5Hab)", LayoutError::kHollerithCount, "Hollerith count exceeds remaining format string"},
      {"(0i4)", LayoutError::kIllegalRepeat, "Illegal repeat count"},
      {"(0(i4))", LayoutError::kIllegalRepeat, "Illegal repeat count"},
      {"(0/)", LayoutError::kIllegalRepeat, "Illegal repeat count"},
      {"(2000000f8.3)", LayoutError::kIllegalRepeat, "Illegal repeat count"},
      {"(3t5)", LayoutError::kNonRepeatable, "Non-repeatable format descriptor"},
      {"(2'ab')", LayoutError::kNonRepeatable, "Non-repeatable format descriptor"},
      {"('a',2$)", LayoutError::kNonRepeatable, "Non-repeatable format descriptor"},
      {"(i)", LayoutError::kErrorInFormat, "Error in format string"},
      {"(i0)", LayoutError::kErrorInFormat, "Error in format string"},
      {"(f8)", LayoutError::kErrorInFormat, "Error in format string"},
      {"(f8.)", LayoutError::kErrorInFormat, "Error in format string"},
      {"(t)", LayoutError::kErrorInFormat, "Error in format string"},
      {"(t0)", LayoutError::kErrorInFormat, "Error in format string"},
      {"(a0)", LayoutError::kErrorInFormat, "Error in format string"},
      {"(q5)", LayoutError::kErrorInFormat, "Error in format string"},
      {"(h)", LayoutError::kErrorInFormat, "Error in format string"},
      {"(i4,,i5)", LayoutError::kErrorInFormat, "Error in format string"},
      {"(,i4)", LayoutError::kErrorInFormat, "Error in format string"},
      {"(i4 2x)", LayoutError::kErrorInFormat, "Error in format string"},  // "i42x"
      {"(i4f8.2)", LayoutError::kErrorInFormat, "Error in format string"},
      {"(2(i4)i5)", LayoutError::kErrorInFormat, "Error in format string"},
      {"(2())", LayoutError::kErrorInFormat, "Error in format string"},
      {"(3)", LayoutError::kErrorInFormat, "Error in format string"},
      {"('a',$,i4)", LayoutError::kErrorInFormat, "Error in format string"},
      {"(2('a',$))", LayoutError::kErrorInFormat, "Error in format string"},
      {"(i4,$", LayoutError::kUnmatchedParens, "Format string has unmatched parens"},
      {"(i2000000)", LayoutError::kErrorInFormat, "Error in format string"},
  };
  for (const BadLayout& c : cases) {
    SCOPED_TRACE(c.layout);
    LayoutError e = LayoutError::kErrorInFormat;
    EXPECT_FALSE(layout_compiles(c.layout, &e));
    EXPECT_EQ(e, c.error);
    EXPECT_EQ(layout_error_text(e), c.text);
    // A read under it fails with the message.
    int i = 7;
    const ReadResult r = convert("12", c.layout, i);
    EXPECT_EQ(r.status, ReadResult::Status::kError);
    EXPECT_EQ(r.message, c.text);
  }
}

// Layouts whose repetitions multiply past the bound on the work of one pass are refused when
// they are compiled, so that no layout, typed or read from a file, keeps a read or a write
// stepping for hours on one record. Data descriptors do not count: each takes an item.
TEST(LayoutCompile, LayoutsThatWouldStepWithoutEndAreRefused) {
  const char* const hostile[] = {
      "(1000000(1000000(x)),2f8.2)",  // 10^12 steps per record
      "(1000000(1000(x)),2f8.2)",
      "(1000(1000(1000(1000(1000(1000(1000(i4))))))))",  // group ends multiply too
      "(2(1000000x),i4)",
      "(1000(t1000000,'x'),i4)",   // columns a write would fill
      "(1000(1000('abcdefgh')))",  // literal characters count
      "(1000(1000/))",
      "(2(500000/),i1)",
  };
  for (const char* layout : hostile) {
    SCOPED_TRACE(layout);
    LayoutError e = LayoutError::kErrorInFormat;
    EXPECT_FALSE(layout_compiles(layout, &e));
    EXPECT_EQ(e, LayoutError::kIllegalRepeat);
    float a = 1.0f, b = 2.0f;
    const ReadResult r = convert("   12.34   56.78", layout, a, b);
    EXPECT_EQ(r.message, "Illegal repeat count");
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(logic_error_of([&] { fmt(layout, 1.0f); }),
              "layout \"" + std::string(layout) + "\": Illegal repeat count");
  }
  // Up to the bound still compiles and works.
  for (const char* layout : {"(1000000x)", "(t1000000)", "(1000(999x),f8.2)", "(1000000f8.2)",
                             "(999999(f8.2))", "(10(I4,I3))", "(999999/)"}) {
    SCOPED_TRACE(layout);
    EXPECT_TRUE(layout_compiles(layout));
  }
  float v = 0.0f;
  EXPECT_TRUE(convert("   12.34", "(999999(f8.2))", v).ok());
  EXPECT_EQ(v, 12.34f);
}

TEST(LayoutCompile, AcceptsTheWholeNotation) {
  for (const char* layout : {"()", "(/)", "(2/)", "(x)", "(1 0f8.2)", "(I5,F8.2,A,A10,E10.3,D10.3,G10.3)",
                             "(5x'deg = 'i2)", "(/2x,'up to ',)", "(1x,'a',$,)", "(1x,'a'$)",
                             "  (i4)  ", "(10(I4,I3))", "(1H1/T35,'x')", "(i4/,/i5)",
                             "(2(1x,3(i1,'-')),a)", "(f8.10)", "\t(\ti4\t)"}) {
    SCOPED_TRACE(layout);
    LayoutError e = LayoutError::kErrorInFormat;
    EXPECT_TRUE(layout_compiles(layout, &e)) << layout_error_text(e);
  }
}

// ---------------------------------------------------------------------------------------------
// Reading

// Records from a list, counting those taken.
class ListSource : public RecordSource {
 public:
  explicit ListSource(std::vector<std::string> records) : records_(std::move(records)) {}
  bool next_record(std::string& record) override {
    if (taken_ >= records_.size()) return false;
    record = records_[taken_++];
    return true;
  }
  std::size_t taken() const { return taken_; }

 private:
  std::vector<std::string> records_;
  std::size_t taken_ = 0;
};

struct IntAnswer {
  const char* answer;
  const char* layout;
  bool ok;
  int value;
};

TEST(LayoutRead, IntegerAnswers) {
  const IntAnswer cases[] = {
      {"    ", "(i4)", true, 0},
      {"", "(i4)", true, 0},
      {"19 5", "(i4)", true, 195},
      {"19a5", "(i4)", false, 0},
      {"  -12", "(i5)", true, -12},
      {" +7", "(i5)", true, 7},
      {"\t1\t2", "(i5)", true, 12},
      {"-", "(i4)", false, 0},
      {"1.", "(i4)", false, 0},
      {"12345", "(i4)", true, 1234},  // the field is four columns wide
      {"Y", "(i1)", false, 0},
      {"2147483647", "(i10)", true, INT_MAX},
      {"-2147483648", "(i11)", true, INT_MIN},
      {"2147483648", "(i10)", false, 0},
      {"99999999999999999999", "(i20)", false, 0},
  };
  for (const IntAnswer& c : cases) {
    SCOPED_TRACE(std::string(c.answer) + " under " + c.layout);
    int v = -999;
    const ReadResult r = convert(c.answer, c.layout, v);
    EXPECT_EQ(r.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    } else {
      EXPECT_EQ(r.status, ReadResult::Status::kError);
      EXPECT_EQ(r.message, "Illegal character in numeric input");
    }
  }
}

struct RealAnswer {
  const char* answer;
  const char* layout;
  bool ok;
  float value;
};

TEST(LayoutRead, RealAnswers) {
  const RealAnswer cases[] = {
      {"5", "(f5.3)", true, 0.005f},
      {"0.05", "(f5.3)", true, 0.05f},
      {"95", "(f5.0)", true, 95.0f},
      {"  1234", "(f6.1)", true, 123.4f},
      {"12.5", "(f6.3)", true, 12.5f},  // a point overrides d
      {"     ", "(f5.1)", true, 0.0f},
      {"-1 2.5", "(f6.1)", true, -12.5f},
      {"1.5e2", "(f8.0)", true, 150.0f},
      {"1.5D+2", "(f8.0)", true, 150.0f},
      {"1.5d-2", "(f8.0)", true, 0.015f},
      {"1.5+3", "(f8.0)", true, 1500.0f},
      {"1.5-3", "(f8.0)", true, 0.0015f},
      {"15-3", "(f5.1)", true, 0.0015f},   // implied decimals and an exponent
      {"15e1", "(e5.1)", true, 15.0f},     // E, D and G read as F
      {"-.5", "(g4.1)", true, -0.5f},
      {"314159", "(d8.5)", true, 3.14159f},  // one conversion: the nearest float
      {"1e-60", "(f8.0)", true, 0.0f},
      {"1e50", "(f8.0)", false, 0.0f},
      {"1.5e", "(f8.0)", false, 0.0f},
      {"1.2.3", "(f8.0)", false, 0.0f},
      {".", "(f3.0)", false, 0.0f},
      {"+", "(f3.0)", false, 0.0f},
      {"1,5", "(f3.0)", false, 0.0f},
      {"0x10", "(f4.0)", false, 0.0f},
      {"inf", "(f4.0)", false, 0.0f},
      {"1.5e+", "(f8.0)", false, 0.0f},
  };
  for (const RealAnswer& c : cases) {
    SCOPED_TRACE(std::string(c.answer) + " under " + c.layout);
    float v = -999.0f;
    const ReadResult r = convert(c.answer, c.layout, v);
    EXPECT_EQ(r.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    } else {
      EXPECT_EQ(r.message, "Illegal character in numeric input");
    }
  }
}

TEST(LayoutRead, TextFieldsAndColumns) {
  std::string s(4, '?');
  ASSERT_TRUE(convert("abcdef", "(a)", s).ok());
  EXPECT_EQ(s, "abcd");
  ASSERT_TRUE(convert("abcdef", "(a6)", s).ok());  // w >= length: the rightmost characters
  EXPECT_EQ(s, "cdef");
  ASSERT_TRUE(convert("abcdef", "(a2)", s).ok());  // w < length: at the left, blanks after
  EXPECT_EQ(s, "ab  ");
  ASSERT_TRUE(convert("ab", "(a6)", s).ok());  // past the record's end: blanks
  EXPECT_EQ(s, "    ");
  ASSERT_TRUE(convert("abcde", "(a5)", s).ok());
  EXPECT_EQ(s, "bcde");
  ASSERT_TRUE(convert("", "(a)", s).ok());
  EXPECT_EQ(s, "    ");

  int a = -1, b = -1;
  ASSERT_TRUE(convert("  12", "(i4,i4)", a, b).ok());
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 0);
  ASSERT_TRUE(convert("1234567", "(t5,i2,t1,i2)", a, b).ok());
  EXPECT_EQ(a, 56);
  EXPECT_EQ(b, 12);
  ASSERT_TRUE(convert("12345678", "(2x,i2,'abc',i1)", a, b).ok());  // a literal is passed over
  EXPECT_EQ(a, 34);
  EXPECT_EQ(b, 8);

  std::string name(6, ' ');
  int year = 0;
  std::vector<int> v(3);
  ASSERT_TRUE(convert("ABC123 1900 1 2 3", "(A6,T8,I4,3I2)", name, year, std::span<int>(v)).ok());
  EXPECT_EQ(name, "ABC123");
  EXPECT_EQ(year, 1900);
  EXPECT_EQ(v, (std::vector<int>{1, 2, 3}));
}

TEST(LayoutRead, RecordsTakenAndSkipped) {
  const std::string ten = "    1.00    2.00    3.00    4.00    5.00    6.00    7.00    8.00    9.00   10.00";
  ListSource src({ten, ten, ten, ten, "   99.00"});
  std::vector<float> values(35, -1.0f);
  ASSERT_TRUE(read(src, "(10f8.2)", std::span<float>(values)).ok());
  EXPECT_EQ(src.taken(), 4u);
  EXPECT_EQ(values[9], 10.0f);
  EXPECT_EQ(values[30], 1.0f);
  EXPECT_EQ(values[34], 5.0f);
  float next = 0.0f;
  ASSERT_TRUE(read(src, "(f8.2)", next).ok());
  EXPECT_EQ(next, 99.0f);

  // Five items from a record of ten: the other five are skipped.
  ListSource src2({ten, "   42.00"});
  std::vector<float> five(5);
  ASSERT_TRUE(read(src2, "(10f8.2)", std::span<float>(five)).ok());
  EXPECT_EQ(five[4], 5.0f);
  ASSERT_TRUE(read(src2, "(f8.2)", next).ok());
  EXPECT_EQ(next, 42.0f);

  // A slash goes on with the next record; a read without items still takes one.
  ListSource src3({" 1", " 2", "skipped", "  3", "x", "y", "z"});
  int a = 0, b = 0;
  ASSERT_TRUE(read(src3, "(i2/i2)", a, b).ok());
  EXPECT_EQ(a + b * 10, 21);
  ASSERT_TRUE(read(src3, "(i4)").ok());
  ASSERT_TRUE(read(src3, "(i3)", a).ok());
  EXPECT_EQ(a, 3);
  ASSERT_TRUE(read(src3, "(/)").ok());
  EXPECT_EQ(src3.taken(), 6u);
}

TEST(LayoutRead, EndOfSourceAndFailures) {
  int a = 0, b = 0;
  ListSource empty({});
  const ReadResult r = read(empty, "(i4)", a);
  EXPECT_EQ(r.status, ReadResult::Status::kEnd);
  EXPECT_EQ(r.message, "Attempt to read past end of file");

  ListSource one({" 1"});
  EXPECT_EQ(read(one, "(i2/i2)", a, b).status, ReadResult::Status::kEnd);
  ListSource one_more({" 1"});
  EXPECT_EQ(read(one_more, "(i2)", a, b).status, ReadResult::Status::kEnd);  // by reversion

  // A failed field leaves the items before it read.
  a = b = 0;
  EXPECT_EQ(convert(" 5 x", "(i2,i2)", a, b).message, "Illegal character in numeric input");
  EXPECT_EQ(a, 5);
  // Items left over and no data descriptor to take them.
  EXPECT_EQ(convert("1", "('x')", a).message, "Error in format string");
  EXPECT_EQ(convert("1", "(i1,('x'))", a, b).message, "Error in format string");
  // Layouts typed at run time may not suit their items: the read fails, it does not throw.
  float f = 0.0f;
  EXPECT_EQ(convert("1", "(i1)", f).message, "Format descriptor does not match the data item");
  EXPECT_EQ(convert("1", "(a1)", a).message, "Format descriptor does not match the data item");
}

// Records from a list; a blank record from which a field is to be read is passed over, and
// the records seen before their first field are kept.
class PassingSource : public ListSource {
 public:
  using ListSource::ListSource;
  bool value_record(std::string& record) override {
    seen.push_back(record);
    while (record.find_first_not_of(' ') == std::string::npos) {
      if (!next_record(record)) return false;
    }
    return true;
  }
  std::vector<std::string> seen;
};

TEST(LayoutRead, OnlyRecordsAFieldIsReadFromAreSeenBeforeTheirFirstField) {
  // Leading, trailing and double slashes take their records as they come.
  PassingSource src({"", " 1 2", "", "", " 3 4", "", " 5 6"});
  std::vector<float> v(4);
  ASSERT_TRUE(read(src, "(/2f2.0//)", std::span<float>(v.data(), 2)).ok());
  EXPECT_EQ(src.taken(), 4u);
  ASSERT_TRUE(read(src, "(2f2.0)", std::span<float>(v.data() + 2, 2)).ok());
  EXPECT_EQ(v, (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(src.seen, (std::vector<std::string>{" 1 2", " 3 4"}));
  // A blank record a field is read from is seen, and the source passes it over.
  ASSERT_TRUE(read(src, "(f2.0/)", v[0]).ok());
  EXPECT_EQ(v[0], 5.0f);
  EXPECT_EQ(src.seen.back(), "");

  // A slash after the last item that meets the end of the source ends no read short; one that
  // still has items to read does.
  int a = 0;
  ListSource one({" 7"});
  EXPECT_TRUE(read(one, "(i2/)", a).ok());
  EXPECT_EQ(a, 7);
  ListSource again({" 7"});
  EXPECT_EQ(read(again, "(i2/i2)", a, a).status, ReadResult::Status::kEnd);
}

// ---------------------------------------------------------------------------------------------
// Free form

TEST(FreeRead, ValuesAndSeparators) {
  float x = 0.0f, y = 0.0f;
  ListSource comma({"12.5,40"});
  ASSERT_TRUE(read_free(comma, x, y).ok());
  EXPECT_EQ(x, 12.5f);
  EXPECT_EQ(y, 40.0f);

  ListSource across({"12.5", "", "  40  trailing", "next"});
  ASSERT_TRUE(read_free(across, x, y).ok());
  EXPECT_EQ(y, 40.0f);
  std::string word(4, ' ');
  ASSERT_TRUE(read_free(across, word).ok());  // the rest of the last record was skipped
  EXPECT_EQ(word, "next");

  int i = 0;
  ListSource spaced({" \t12 ,\t-3e1 7"});
  ASSERT_TRUE(read_free(spaced, x, y, i).ok());
  EXPECT_EQ(x, 12.0f);  // no implied decimals
  EXPECT_EQ(y, -30.0f);
  EXPECT_EQ(i, 7);
}

TEST(FreeRead, RepeatsEmptyValuesAndSlash) {
  std::vector<int> v(5, -1);
  const auto read_into = [&](const char* record) {
    std::fill(v.begin(), v.end(), -1);
    ListSource src({record});
    return read_free(src, std::span<int>(v));
  };
  ASSERT_TRUE(read_into("2*5 9,3*1").ok());
  EXPECT_EQ(v, (std::vector<int>{5, 5, 9, 1, 1}));
  ASSERT_TRUE(read_into("1,,3 , ,5").ok());
  EXPECT_EQ(v, (std::vector<int>{1, -1, 3, -1, 5}));
  ASSERT_TRUE(read_into(",2,3,4,5").ok());
  EXPECT_EQ(v, (std::vector<int>{-1, 2, 3, 4, 5}));
  ASSERT_TRUE(read_into("1 2* 3/ 8 9").ok());
  EXPECT_EQ(v, (std::vector<int>{1, -1, -1, 3, -1}));
  ASSERT_TRUE(read_into("1 2/").ok());
  EXPECT_EQ(v, (std::vector<int>{1, 2, -1, -1, -1}));
  ASSERT_TRUE(read_into("9*4").ok());
  EXPECT_EQ(v, (std::vector<int>{4, 4, 4, 4, 4}));
  EXPECT_EQ(read_into("0*4").message, "Illegal character in numeric input");
  EXPECT_EQ(read_into("1 2.5").message, "Illegal character in numeric input");
  EXPECT_EQ(read_into("1 2a").message, "Illegal character in numeric input");
  EXPECT_EQ(read_into("1 '2'").message, "Illegal character in numeric input");
  EXPECT_EQ(read_into("1 2").status, ReadResult::Status::kEnd);
}

TEST(FreeRead, TextValues) {
  std::string a(6, '?'), b(3, '?'), c(12, '?');
  ListSource src({"'ab c' \"it\"\"s\" data/file.txt"});
  ASSERT_TRUE(read_free(src, a, b, c).ok());
  EXPECT_EQ(a, "ab c  ");
  EXPECT_EQ(b, "it\"");
  EXPECT_EQ(c, "data/file.tx");
}

}  // namespace
}  // namespace lunvo

namespace lunvo {
namespace {

TEST(LayoutWrite, ABackwardTabBeforeTheDollarKeepsThePromptMarkerAndTheCursorAfterIt) {
  EXPECT_EQ(fmt("(/1x,'Long (L) or Short (S) verification output',t45,'==> ',t45,$)"),
            "\n Long (L) or Short (S) verification output  ==> ");
}

}  // namespace
}  // namespace lunvo
