#ifndef STEERING_STEERLINETEXTS_H
#define STEERING_STEERLINETEXTS_H

// The built-in texts of the steering controller's numbered messages: the
// two-part liability notice, warnings, error types of the diagnostic
// reports and UI messages, each in the seven built-in display languages.
// Texts are UTF-8; a language outside 0 .. 6 reads English. An index
// outside the table, or one without a text in that language, gives "".
// The texts are looked up when asked, in the language asked for, so a
// language chosen after start is followed at once.

namespace SteerlineTexts {

const int kLanguageCount = 7;
const int kWarningCount = 63;
const int kErrorTypeCount = 161;
const int kUIMessageCount = 155;

const char* LiabilityText(int language, int part);
const char* WarningText(int language, int index);
const char* ErrorTypeText(int language, int index);
const char* UIMessageText(int language, int index);

} // namespace SteerlineTexts

#endif
