#pragma once
// Fixed capacities of the program. Every variable count includes the variables
// made by lagging.

namespace lunvo {

inline constexpr int MAX_PREDICTORS = 1321;        // predictor variables
inline constexpr int MAX_PREDICTOR_YEARS = 2500;   // years of predictor data
inline constexpr int MAX_PREDICTANDS = 3301;       // predictand variables
inline constexpr int MAX_PREDICTAND_YEARS = 200;   // years of predictand data
inline constexpr int MAX_JOINT_VARIABLES = 4622;   // predictors and predictands together
inline constexpr int MAX_AR_ORDER = 10;            // highest autoregressive order
inline constexpr int MAX_LAGS = 5;                 // lags per input variable
inline constexpr int MAX_LEADS = 5;                // leads per input variable

// Input variables that fit when every lag and lead is in use.
inline constexpr int MAX_INPUT_PREDICTORS_LAGGED = 120;
inline constexpr int MAX_INPUT_PREDICTANDS_LAGGED = 300;

inline constexpr int NAME_LENGTH = 80;             // series name
inline constexpr int TITLE_LENGTH = 80;            // run title
inline constexpr int TITLE_LOGGED = 50;            // characters of the title logged and replayed
inline constexpr int FILE_NAME_LENGTH = 40;        // file names and typed layouts
inline constexpr int CLIMATE_LABEL_LENGTH = 120;   // climate variable label
inline constexpr int AR_TABLE_ROWS = MAX_AR_ORDER + 2;  // coefficients, order, mean
inline constexpr int LAG_MASK_LENGTH = 11;         // positions t-5 .. t+5
inline constexpr int CLIMATE_MASK_LENGTH = 60;     // months of up to five years
inline constexpr int MAX_RECORD_VALUES = 10000;    // values of one kind in one record

inline constexpr float MISSING_VALUE = -99.0f;     // cross leaves values at or below this alone

}  // namespace lunvo
