#ifndef POPNOTE_POPNOTERUN_H
#define POPNOTE_POPNOTERUN_H

// From a walked command line to a shown box and back to an exit code: the
// steps of main once the toolkit runs.

#include "CommandLine.h"

class CMessageDialog;
class QApplication;

// The look every popnote window shares: the "helvetica" of the captions
// mapped to the metric-compatible font of the host, one widget style, and the
// frame of CDvDecoration on every top-level window.
void PreparePopnoteApplication(QApplication& app);

// Title, text, icon and buttons of the box as the command line gives them:
// one button entry shows the centre button only, two the left and right
// ones, three all three; any other count keeps the form's own three.
void ApplyCommandLine(CMessageDialog& dialog, const SPopnoteCommandLine& commandLine, const QString& messageText);

// Runs the box modally, rejected after the time-out unless it is kNoTimeout.
// Returns the pressed button's result code, or kExitRejected.
int RunMessageDialog(CMessageDialog& dialog, int timeoutSeconds);

#endif
