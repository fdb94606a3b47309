// The start's repair of what interrupted runs left, off the GUI thread, so that the window shows
// at once whatever the journal folder or a card holds: «Обзор» is disabled with a note under it
// until the repair is over (a run must not meet a journal being repaired), the note counts the
// journals, and the message of what was done follows over the window. The repair never holds
// the program: a quit ends it between two journals or, stuck on a card, leaves it behind.
#pragma once

#include "engine/run_recovery.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class QLabel;
class TForm1;

class TStartRecovery : public QObject {
    Q_OBJECT

public:
    explicit TStartRecovery(TForm1& window);

    // Starts the repair of the journals in `journalFolder`.
    void Start(const std::string& journalFolder);
    // From Start until the repair's result is back on the GUI thread.
    bool Going() const { return going_; }
    // Asks the repair to end before its next journal and waits up to `graceMs` for it; true
    // when it has ended. False: it is blocked in the file system and is left behind.
    bool StopWithin(int graceMs);

signals:
    // On the GUI thread, once the message (if any) has been answered.
    void Done();

private:
    struct TShared {
        std::atomic<bool> stop{false};
        std::atomic<bool> ended{false};
    };

    void Progress(std::int32_t done, std::int32_t all);
    void Finish(const TRecovery& recovery);

    TForm1& window_;
    QLabel* note_;
    std::shared_ptr<TShared> shared_ = std::make_shared<TShared>();
    bool going_ = false;
};
