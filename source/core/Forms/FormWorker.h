#ifndef CORE_FORMS_FORMWORKER_H
#define CORE_FORMS_FORMWORKER_H

// Long file work of the data forms (copies, deletions) runs on a worker
// thread while the GUI thread keeps handling window events: the screen
// repaints, its progress shows and Stop can be pressed. The caller keeps its
// form busy (buttons disabled, second actions refused) for the whole call.

#include <functional>

namespace FormWorker {

// How often the GUI thread looks at the work while it waits.
constexpr int kPollMs = 10;

// Runs work on a worker thread and returns its result once it has ended.
// Meanwhile the calling (GUI) thread runs its event loop and calls tick,
// when given, every kPollMs; tick runs on the calling thread only. work must
// touch no widget.
int Run(const std::function<int()>& work, const std::function<void()>& tick = nullptr);

} // namespace FormWorker

#endif
