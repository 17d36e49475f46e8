/*
 * Tests heads, which writes names into a DataSet from its vars, climate_sets and first_mask. Each
 * case fills every name with a stale title, runs heads, and expects listed variables to get a
 * prefix letter, a month and " climate" padded to NAME_LENGTH, and all others to keep the stale
 * title. Cases cover prior-year names, restarting at each data set, positions past 12 and 60, and
 * counts that do not divide among the sets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "input/readers.h"

namespace lunvo {
namespace {

struct HeadsCase {
  std::string name;
  int vars, sets, first_mask;
  std::vector<std::string> names;  // first 12 columns of variables 1, 2, ...; the rest must be blank
};

TEST(Heads, NamesFollowTheMaskPositionsFromTheFirstOne) {
  // A case lists this title's first 12 columns where a name must stay unchanged.
  const std::string old = padded("title record", NAME_LENGTH);
  const HeadsCase cases[] = {
      {"16 variables from May: prior year first",
       16, 1, 5,
       {"pMay climate", "pJun climate", "pJul climate", "pAug climate", "pSep climate", "pOct climate",
        "pNov climate", "pDec climate", "cJan climate", "cFeb climate", "cMar climate", "cApr climate",
        "cMay climate", "cJun climate", "cJul climate", "cAug climate"}},
      {"4 variables from May", 4, 1, 5, {"cMay climate", "cJun climate", "cJul climate", "cAug climate"}},
      {"first position 13 with at most 12 per data set", 3, 1, 13,
       {" Jan climate", " Feb climate", " Mar climate"}},
      {"two data sets of 6", 12, 2, 1,
       {"cJan climate", "cFeb climate", "cMar climate", "cApr climate", "cMay climate", "cJun climate",
        "cJan climate", "cFeb climate", "cMar climate", "cApr climate", "cMay climate", "cJun climate"}},
      {"variables beyond count x per keep their names", 5, 2, 1,
       {"cJan climate", "cFeb climate", "cJan climate", "cFeb climate", old.substr(0, 12)}},
      {"no data sets", 3, 0, 1, {old.substr(0, 12), old.substr(0, 12), old.substr(0, 12)}},
      {"positions past 60 get a blank month", 14, 1, 48,
       {"cDec climate", "cJan climate", "cFeb climate", "cMar climate", "cApr climate", "cMay climate",
        "cJun climate", "cJul climate", "cAug climate", "cSep climate", "cOct climate", "cNov climate",
        "cDec climate", "c    climate"}},
  };
  for (const HeadsCase& c : cases) {
    SCOPED_TRACE(c.name);
    DataSet ds(10, 20);
    // Every name starts stale so the names heads leaves alone can be told apart.
    for (std::string& n : ds.names) n = old;
    ds.vars = c.vars;
    ds.climate_sets = c.sets;
    ds.first_mask = c.first_mask;
    heads(ds);
    for (std::size_t k = 0; k < ds.names.size(); ++k) {
      SCOPED_TRACE("variable " + std::to_string(k + 1));
      ASSERT_EQ(ds.names[k].size(), static_cast<std::size_t>(NAME_LENGTH));
      // Past the listed names, or where a case lists the stale prefix, the whole stale title must
      // remain: with 5 variables and 2 sets, two names per set are written and variable 5 keeps
      // it.
      if (k >= c.names.size()) {
        EXPECT_EQ(ds.names[k], old);
      } else if (c.names[k] == old.substr(0, 12)) {
        EXPECT_EQ(ds.names[k], old);
      } else {
        EXPECT_EQ(ds.names[k], padded(c.names[k], NAME_LENGTH));
      }
    }
  }
}

}  // namespace
}  // namespace lunvo
