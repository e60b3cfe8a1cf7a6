#ifndef CORE_FIELD_FILES_CARDREADY_H
#define CORE_FIELD_FILES_CARDREADY_H

// The one question the table code asks of the rest of the system before it
// touches the data card: is the card ready? By default the card layer of the
// platform answers; the device thread may install its own answer (it adds
// that the thread itself is running).

namespace FieldFiles {

typedef bool (*CardReadyQuery)();

// Null restores the default answer.
void SetCardReadyQuery(CardReadyQuery query);
bool CardReady();

} // namespace FieldFiles

#endif
