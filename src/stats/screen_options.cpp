// The options dialogue of the regression engine and the listing lines of the options.
#include "common/dialogue.h"
#include "stats/screen.h"

namespace lunvo {
namespace {

// Answers of the five-character buffer are numbers; the sign, criterion and output length are
// one character each.
constexpr int kNumberWidth = 5;

const Step<float> kLevel{
    .prompt = {"(/1x,'Screen the predictors by correlation with ','the predictands:'/"
               "t3,'(for normal response functions, ','set the significance'/"
               "t3,'level to 1.0 and use a ','2-tailed hypothesis test.'/"
               "t3,'This forces all ','of the predictor variables into pca)'//"
               "t5,'Enter the significance level',t45,'==> ',$)",
               kNumberWidth, kStop},
    .conversion = "(f5.3)",
    .accept = [](float& v) { return v > 0.0f && v <= 1.0f; },
    .log = {},
    .caller_log = "(1x,'Screening Alpha Level:',t34,f5.3)",
    .replay = "(t34,f5.3)",
    .replayed = {},
};

const Step<int> kTails{
    .prompt = {"(t5,'1-tailed or 2-tailed hypothesis test',t45,'==> ',$)", kNumberWidth, kStop | kBack},
    .conversion = "(i1)",
    .accept = [](int& v) { return v == 1 || v == 2; },
    .log = {},
    .caller_log = "(1x,'1 or 2 tailed test:',t38,i1)",
    .replay = "(t38,i1)",
    .replayed = {},
};

const Step<char> kSign{
    .prompt = {"(t5,'Sign of correlation (+ or -)',t45,'==> ',$)", 1, kStop | kBack},
    .conversion = {},
    .accept = [](char& c) { return c == '+' || c == '-'; },
    .log = {},
    .replay = "(t38,a)",
    .replayed = {},
};

const Step<int> kCutoff{
    .prompt = {"(/1x,'Enter predictor eigenvalue cutoff criterion:'/"
               "t5,'First m eigenvectors        (0)'/"
               "t5,'Eigenvalue-1                (1)'/"
               "t5,'Cumulative percent          (2)'/"
               "t5,'Ivor tavel pvp              (3)'/"
               "t5,'All eigenvectors            (4)',t45,'==> ',$)",
               kNumberWidth, kStop},
    .conversion = "(i1)",
    .accept = [](int& v) { return v >= 0 && v <= 4; },
    .log = {},
    .caller_log = "(1x,'Eigenvalue cutoff option:',t38,i1)",
    .replay = "(t38,i1)",
    .replayed = {},
};

const Step<float> kPercent{
    .prompt = {"(/1x,'Enter the cumulative percent (e.g. 80, 90)',t45,'==> ',$)", kNumberWidth, kStop},
    .conversion = "(f5.0)",
    .accept = [](float& v) { return v >= 0.0f && v <= 100.0f; },
    .log = {},
    .caller_log = "(1x,'Cumulative percent:',t34,f5.0)",
    .replay = "(t34,f5.0)",
    .replayed = {},
};

const Step<char> kCriterion{
    .prompt = {"(/1x,'Regression model selection criteria:'/"
               "t5,'t-statistic for predictors  (1)'/"
               "t5,'Probability for predictors  (2)'/"
               "t5,'Maximum adjusted r-square   (3)'/"
               "t5,'Minimum aic criterion       (4)',t45,'==> ',$)",
               1, kStop},
    .conversion = "(i1)",
    .accept = [](char& c) { return c >= '1' && c <= '4'; },
    .log = {},
    .replay = "(t38,a)",
    .replayed = {},
};

const Step<float> kTCutoff{
    .prompt = {"(/1x,'Enter the t-statistic (e.g. 1, 2)',t45,'==> ',$)", kNumberWidth, kStop},
    .conversion = "(f5.0)",
    .accept = {},
    .log = {},
    .caller_log = "(1x,'t-statistic cutoff:',t34,f5.1)",
    .replay = "(t34,f5.0)",
    .replayed = {},
};

const Step<float> kPCutoff{
    .prompt = {"(/1x,'Enter the probability level',t45,'==> ',$)", kNumberWidth, kStop},
    .conversion = "(f5.3)",
    .accept = {},
    .log = {},
    .caller_log = "(1x,'Probability level cutoff:',t34,f5.3)",
    .replay = "(t34,f5.3)",
    .replayed = {},
};

// "/" is not tested here: it is stored and means short output. A replayed blank stays blank.
const Step<char> kOutput{
    .prompt = {"(/1x,'Long (L) or Short (S) regression output',t45,'==> ',t45,$)", 1, kNoSpecial},
    .conversion = {},
    .accept = [](char& c) {
      if (c == ' ') c = 'S';
      return true;
    },
    .log = "(1x,'Regression output length:',t38,a)",
    .replay = "(t38,a)",
    .replayed = {},
};

// The level, the tails and, for one tail, the sign. "B" at the tails goes back to the level,
// "B" at the sign back to the tails; the three lines are logged once the last is accepted.
void ask_screening(Io& io, ScreenOptions& o) {
  // The whole screening block repeats from the level only when the tails question answers back; a
  // back at the sign stays inside the inner loop and asks the tails again, not the level.
  for (;;) {
    ask(io, kLevel, o.level);
    bool back_to_level = false;
    for (;;) {
      if (ask(io, kTails, o.tails) == Reply::kBack) {
        back_to_level = true;
        break;
      }
      // A two-tailed test has no sign, so the sign question is reached only when the tails answer
      // is 1.
      if (o.tails != 1) break;
      // The sign is cleared to blank before each asking, including when the tails are asked again
      // after a back from the sign.
      o.sign = ' ';
      if (ask(io, kSign, o.sign) == Reply::kBack) continue;
      break;
    }
    if (!back_to_level) break;
  }
  // Logging waits until all three answers stand, so answers abandoned by a back never reach the
  // log; the sign line has no caller_log in its step and is formatted here.
  LogGroup group(io);
  group.add(kLevel.caller_log, o.level);
  group.add(kTails.caller_log, o.tails);
  if (o.tails == 1) group.add("(1x,'Sign of correlation:',t38,a)", one_char(o.sign));
  group.commit();

  io.lst("(/t10,'Criteria for screening predictors:'/)");
  // The level goes to the listing with four decimals (f6.4), while its log line uses f5.3.
  io.lst("(t10,'Probability level for screening correlations: ',t59,f6.4)", o.level);
  io.lst("(t10,'Number of tails for testing correlations: ',t60,i1)", o.tails);
  if (o.tails == 1) io.lst("(t10,'Sign of selected tail: ',t60,a)", one_char(o.sign));
}

// The eigenvector cutoff option with m or the percent.
void ask_cutoff(Io& io, ScreenOptions& o, int predictors) {
  // Built on each call because its check captures the predictor count: with 12 predictors any m
  // from 1 to 12 is accepted, and 0 or 13 is refused.
  const Step<int> first_m{
      .prompt = {"(/1x,'How many eigenvectors',t45,'==> ',$)", kNumberWidth, kStop},
      .conversion = "(i5)",
      .accept = [predictors](int& m) { return m >= 1 && m <= predictors; },
      .log = {},
      .caller_log = "(1x,'First m eigenvectors selected:',t34,i5)",
      .replay = "(t34,i5)",
      .replayed = {},
  };
  // Only option 0 asks for m and only option 2 for the percent; the other options leave o.first_m
  // and o.percent as they were.
  ask(io, kCutoff, o.cutoff);
  if (o.cutoff == 0) ask(io, first_m, o.first_m);
  if (o.cutoff == 2) ask(io, kPercent, o.percent);

  LogGroup group(io);
  // The log lists the option first, then its follow-up value, under the same conditions as the
  // questions above.
  group.add(kCutoff.caller_log, o.cutoff);
  if (o.cutoff == 0) group.add(first_m.caller_log, o.first_m);
  if (o.cutoff == 2) group.add(kPercent.caller_log, o.percent);
  group.commit();

  // For example, option 2 with a percent of 90 lists 'Cum Percent -- ' followed by 90 in f4.0.
  switch (o.cutoff) {
    case 0: io.lst("(t10,'Eigenvector selection criterion: ',t60,'First ',i3)", o.first_m); break;
    case 1: io.lst("(t10,'Eigenvector selection criterion: ',t60,'Eigenvalue-1')"); break;
    case 2: io.lst("(t10,'Eigenvector selection criterion: ',t60,'Cum Percent -- ',f4.0)", o.percent); break;
    case 3: io.lst("(t10,'Eigenvector selection criterion: ',t60,'Ivor Tavel PVP')"); break;
    case 4: io.lst("(t10,'Eigenvector selection criterion: ',t60,'All Eigenvectors')"); break;
    default: break;  // a replayed option outside the menu names no criterion
  }
}

// The model selection criterion with its cut-off.
void ask_criterion(Io& io, ScreenOptions& o) {
  // The defaults are set before asking, so with criterion 3 or 4 the options still carry a t
  // cutoff of 2.0 and a probability cutoff of 0.05.
  o.t_cutoff = 2.0f;
  o.p_cutoff = 0.05f;
  // Cleared so that the criterion starts blank before it is asked.
  o.criterion = ' ';
  ask(io, kCriterion, o.criterion);
  // Criterion 1 asks for a t value and criterion 2 for a probability; neither step has an accept
  // check, so the value read is kept as it comes.
  if (o.criterion == '1') ask(io, kTCutoff, o.t_cutoff);
  if (o.criterion == '2') ask(io, kPCutoff, o.p_cutoff);

  LogGroup group(io);
  const char* const captions[] = {
      "(1x,'Regression: t-statistic',t38,a)",
      "(1x,'Regression: Probability',t38,a)",
      "(1x,'Regression: Max Adj RSQ',t38,a)",
      "(1x,'Regression: Minimum AIC',t38,a)",
  };
  // The caption is picked by the character's distance from '1': '3' - '1' = 2 gives the 'Max Adj
  // RSQ' caption. The range test keeps a replayed character outside '1'..'4' from indexing past
  // the four captions.
  if (o.criterion >= '1' && o.criterion <= '4') group.add(captions[o.criterion - '1'], one_char(o.criterion));
  if (o.criterion == '1') group.add(kTCutoff.caller_log, o.t_cutoff);
  if (o.criterion == '2') group.add(kPCutoff.caller_log, o.p_cutoff);
  group.commit();

  switch (o.criterion) {
    case '1':
      io.lst("(t10,'Regression model selection criterion: ',t60,'t-statistic')");
      // The t cutoff is listed with no decimals (f4.0), so 1.5 appears as 2.
      io.lst("(t10,'Minimum t-value for accepting predictors: ',t60,f4.0)", o.t_cutoff);
      break;
    case '2':
      io.lst("(t10,'Regression model selection criterion: ',t60,'probability')");
      io.lst("(t10,'Probability level for accepting ',t60,'predictors: ',f4.3)", o.p_cutoff);
      break;
    case '3': io.lst("(t10,'Regression model selection criterion: ',t60,'maximum adjusted RSQ')"); break;
    case '4': io.lst("(t10,'Regression model selection criterion: ',t60,'minimum AIC')"); break;
    default: break;  // a replayed criterion outside the menu chooses no model
  }
}

}  // namespace

// The four groups run in a fixed order: screening, eigenvector cutoff, model criterion, then
// output length. Each group logs and lists its own lines before the next is asked.
void ask_screen_options(Io& io, ScreenOptions& options, int predictors) {
  ask_screening(io, options);
  // The predictor count passed in bounds the m that the cutoff group accepts.
  ask_cutoff(io, options, predictors);
  ask_criterion(io, options);
  // The output length is reset to blank before asking; a blank answer is turned into 'S' by
  // kOutput's check.
  options.output = ' ';
  ask(io, kOutput, options.output);
}

}  // namespace lunvo
