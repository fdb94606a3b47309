// The window's ways off the GUI thread where the system gives fewer threads than asked for: a
// job split over threads runs every part once, those without a thread on the calling thread.
#include "window/threads/off_gui_thread.h"

#include <QTest>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Starts the first `allowed` threads, then throws as std::thread does when none is to be had.
struct TFewThreads {
    unsigned allowed = 0;
    unsigned asked = 0;
    std::thread operator()(std::function<void()> work) {
        if (++asked > allowed)
            throw std::system_error(EAGAIN, std::generic_category(), "pthread_create");
        return std::thread(std::move(work));
    }
};

} // namespace

class OffGuiThreadTest : public QObject {
    Q_OBJECT

private slots:
    void everyPartRunsOnceWhateverThreadsStart_data() {
        QTest::addColumn<unsigned>("parts");
        QTest::addColumn<unsigned>("allowed");
        QTest::newRow("no thread at all") << 5u << 0u;
        QTest::newRow("one helper of four") << 5u << 1u;
        QTest::newRow("three of four") << 5u << 3u;
        QTest::newRow("all of them") << 5u << 4u;
        QTest::newRow("one part") << 1u << 0u;
        QTest::newRow("no part") << 0u << 0u;
    }

    void everyPartRunsOnceWhateverThreadsStart() {
        QFETCH(unsigned, parts);
        QFETCH(unsigned, allowed);
        TFewThreads few{allowed};
        std::mutex lock;
        std::vector<int> runs(parts);
        std::vector<std::thread::id> ranOn(parts);
        RunInParallel(
            parts,
            [&](unsigned part) {
                const std::lock_guard hold(lock);
                ++runs.at(part);
                ranOn.at(part) = std::this_thread::get_id();
            },
            std::ref(few));
        for (unsigned part = 0; part < parts; ++part) {
            QCOMPARE(runs[part], 1);
            // Those with a helper ran on it, the rest (and part 0) here.
            const bool helped = part >= 1 && part <= allowed;
            QCOMPARE(ranOn[part] != std::this_thread::get_id(), helped);
        }
        // Once refused, it asks no more.
        QCOMPARE(few.asked, parts > 1 ? std::min(allowed + 1, parts - 1) : 0u);
    }
};

QTEST_APPLESS_MAIN(OffGuiThreadTest)
#include "off_gui_thread_test.moc"
