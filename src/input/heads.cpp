// Climate variable names: a year flag, the three-letter month and the word "climate" for each
// variable, e.g. "pOct climate" for the prior October.
#include <array>
#include <string>
#include <string_view>

#include "common/capacity.h"
#include "common/text.h"
#include "input/readers.h"

namespace lunvo {
namespace {

constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Month name of climate-mask position i (1 to 60: five years of months); any other position
// gets a blank name.
std::string_view month_name(int i) {
  if (i < 1 || i > CLIMATE_MASK_LENGTH) return "   ";
  return kMonths[static_cast<std::size_t>((i - 1) % 12)];
}

}  // namespace

void heads(DataSet& ds) {
  if (ds.climate_sets <= 0) return;
  const int per = ds.vars / ds.climate_sets;
  const std::size_t rows = ds.names.size();
  for (int s = 0; s < ds.climate_sets; ++s) {
    for (int g = 1; g <= per; ++g) {
      const std::size_t k = static_cast<std::size_t>(s * per + g - 1);
      if (k >= rows) return;
      const int i = ds.first_mask + g - 1;
      // With more than 12 variables per data set the first year is the prior year.
      char flag;
      if (i <= 12) {
        flag = per > 12 ? 'p' : 'c';
      } else {
        flag = per > 12 ? 'c' : ' ';
      }
      std::string name(NAME_LENGTH, ' ');
      name[0] = flag;
      put_at(name, 2, month_name(i));
      put_at(name, 6, "climate");
      ds.names[k] = std::move(name);
    }
  }
}

}  // namespace lunvo
