/*
 * Exercises a pool that shares the items of a job between the calling thread and its own threads
 * and reports in the stats who ran how many. ensure_threads sets how many pool threads may help,
 * parallel_for returns once its items have run, and start_background leaves a job running beside
 * later ones until finish_background collects it. Three helpers check that every index ran exactly
 * once, and the tests use them under changing wishes, pauses, restarts and several callers. As the
 * schedule cannot be forced, shares and thread counts are mostly checked as sums and upper bounds.
 */
#include "core/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/hardware_threads.h"

namespace velmar::gamedev::core {
namespace {

// Runs count items and checks each ran exactly once.
parallel_for_stats run_counted(worker_pool& pool, int count) {
    // A negative count cast to size_t would ask for a huge vector, so it is held at zero.
    std::vector<std::atomic<int>> hits(static_cast<std::size_t>(count > 0 ? count : 0));
    parallel_for_stats stats;
    pool.parallel_for(count, [&](int i) { hits[static_cast<std::size_t>(i)].fetch_add(1); }, &stats);
    // Reading the counters right after the call also shows that parallel_for waited for every
    // item.
    for (int i = 0; i < count; ++i) EXPECT_EQ(hits[static_cast<std::size_t>(i)].load(), 1) << i;
    return stats;
}

TEST(WorkerPool, EmptyOrNegativeCountNeverCallsTheJob) {
    worker_pool pool;
    pool.ensure_threads(2);
    for (int count : {0, -5}) {
        // Filled with nines so that zeros afterwards prove the call reset the stats, although it
        // had nothing to run.
        parallel_for_stats stats{9, 9, 9, 9.0};
        pool.parallel_for(count, [](int) { ADD_FAILURE() << "called"; }, &stats);
        EXPECT_EQ(stats.items, 0);
        EXPECT_EQ(stats.caller_items, 0);
        EXPECT_EQ(stats.worker_items, 0);
        EXPECT_EQ(stats.elapsed_ms, 0.0);
    }
}

TEST(WorkerPool, EveryIndexRunsOnceAndTheStatsAddUp) {
    worker_pool pool;
    // The same pool grows from 1 to 3 to 8 threads, and the counts lie on both sides of the number
    // of threads.
    for (int threads : {1, 3, 8}) {
        pool.ensure_threads(threads);
        for (int count : {1, 2, 7, 1000}) {
            const parallel_for_stats stats = run_counted(pool, count);
            EXPECT_EQ(stats.items, count);
            EXPECT_EQ(stats.caller_items + stats.worker_items, count);
            EXPECT_GE(stats.elapsed_ms, 0.0);
        }
    }
    pool.parallel_for(3, [](int) {});  // stats are optional
}

TEST(WorkerPool, CallerTakesPartAndTheStatsCountWhoRanWhat) {
    // Items on pool threads wait until the caller has run one, so the job can
    // only finish if the caller claims items too. The stats must then match
    // the threads that really ran each item.
    worker_pool pool;
    pool.ensure_threads(3);
    const std::thread::id caller = std::this_thread::get_id();
    // Even with the smallest count, three blocked pool threads hold three items at most, so a
    // fourth is left for the caller.
    for (int count : {4, 9, 40}) {
        std::mutex m;
        std::condition_variable cv;
        bool caller_ran = false;
        int on_caller = 0, on_pool = 0;
        std::atomic<int> waited_out{0};
        parallel_for_stats stats;
        pool.parallel_for(
            count,
            [&](int) {
                // The lock guards the plain counters. Waiting on cv releases it, so the caller can
                // get in and set caller_ran while pool threads are blocked.
                std::unique_lock<std::mutex> lock(m);
                if (std::this_thread::get_id() == caller) {
                    ++on_caller;
                    caller_ran = true;
                    cv.notify_all();
                } else {
                    ++on_pool;
                    // The wait returns false only if the caller has still run nothing after 20
                    // seconds. The limit turns a hang into a failure, counted in waited_out.
                    if (!cv.wait_for(lock, std::chrono::seconds(20), [&] { return caller_ran; })) waited_out.fetch_add(1);
                }
            },
            &stats);
        EXPECT_EQ(waited_out.load(), 0) << count;
        EXPECT_GE(on_caller, 1) << count;
        EXPECT_EQ(stats.items, count);
        EXPECT_EQ(stats.caller_items, on_caller);
        EXPECT_EQ(stats.worker_items, on_pool);
    }
}

TEST(WorkerPool, ThreadCountIsClampedAndZeroRunsSeriallyOnTheCaller) {
    worker_pool pool;
    // A wish of 200 is cut to 64, and all 64 threads are really started.
    pool.ensure_threads(200);
    EXPECT_EQ(pool.thread_count(), 64);
    EXPECT_EQ(pool.started_thread_count(), 64);
    run_counted(pool, 500);
    // The 64 threads were started above, yet a wish of zero or less must keep them out of the job.
    for (int n : {-3, 0}) {
        pool.ensure_threads(n);
        EXPECT_EQ(pool.thread_count(), 0);
        const std::thread::id caller = std::this_thread::get_id();
        // Filled without a lock, which is valid only because all the items run on the calling
        // thread, in index order.
        std::vector<int> order;
        parallel_for_stats stats;
        pool.parallel_for(
            5,
            [&](int i) {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                order.push_back(i);
            },
            &stats);
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
        EXPECT_EQ(stats.items, 5);
        EXPECT_EQ(stats.caller_items, 5);
        EXPECT_EQ(stats.worker_items, 0);
    }
}

TEST(WorkerPool, ThreadLimitCapsEveryLaterWish) {
    worker_pool pool;
    pool.set_thread_limit(3);
    // The wish of 2 comes after larger ones to show that the limit is only an upper bound: min(2,
    // 3) gives 2, and the 7 after it gives 3 again.
    for (int wish : {8, 64, 2, 7}) {
        pool.ensure_threads(wish);
        EXPECT_EQ(pool.thread_count(), std::min(wish, 3));
        EXPECT_LE(pool.started_thread_count(), 3);
        run_counted(pool, 100);
    }
    // A limit of 0 turns the next wish into 0, so jobs then run on the caller alone.
    pool.set_thread_limit(0);
    pool.ensure_threads(5);
    EXPECT_EQ(pool.thread_count(), 0);
}

TEST(WorkerPool, FewerWorkersKeepTheThreadsButLimitWhoTakesPart) {
    worker_pool pool;
    pool.ensure_threads(4);
    // Repeating the same wish must not start a second set of threads.
    pool.ensure_threads(4);
    EXPECT_EQ(pool.started_thread_count(), 4);
    pool.ensure_threads(2);
    EXPECT_EQ(pool.thread_count(), 2);
    EXPECT_EQ(pool.started_thread_count(), 4);  // kept, not restarted

    // Only the caller and two pool threads may run items.
    std::mutex m;
    std::set<std::thread::id> ids;
    std::atomic<int> arrived{0};
    pool.parallel_for(64, [&](int) {
        {
            std::lock_guard<std::mutex> lock(m);
            ids.insert(std::this_thread::get_id());
        }
        arrived.fetch_add(1);
    });
    // An upper bound only, since a thread that wakes late may find no item left to run.
    EXPECT_LE(ids.size(), 3u);
    EXPECT_EQ(arrived.load(), 64);

    // The wish passes the four threads already started, so the pool has to grow to six.
    pool.ensure_threads(6);
    EXPECT_EQ(pool.started_thread_count(), 6);
    EXPECT_EQ(run_counted(pool, 100).items, 100);
}

// A job whose copies are counted.
struct copy_counted_job {
    std::atomic<int>* copies;
    std::atomic<int>* calls;
    copy_counted_job(std::atomic<int>* copies, std::atomic<int>* calls) : copies(copies), calls(calls) {}
    // Declaring a copy constructor suppresses the implicit move constructor, so a move of the job
    // is counted as a copy too.
    copy_counted_job(const copy_counted_job& other) : copies(other.copies), calls(other.calls) { copies->fetch_add(1); }
    void operator()(int) const { calls->fetch_add(1); }
};

TEST(WorkerPool, JobsAreNeverCopiedAndSmallJobsWakeNoMoreThreadsThanItems) {
    // A single item runs on the caller without publishing; the pool threads of a larger job run
    // the caller's own function object, so publishing a job copies (and allocates) nothing.
    struct job_case {
        int threads;
        int count;
    };
    worker_pool pool;
    // The cases cover a single item, as many items as pool threads plus the caller (6 and 7, 2 and
    // 3 being the near miss), and a pool with no threads.
    for (const job_case c : {job_case{4, 1}, job_case{2, 1}, job_case{6, 7}, job_case{3, 2}, job_case{0, 5}}) {
        pool.ensure_threads(c.threads);
        std::atomic<int> copies{0}, calls{0};
        const std::function<void(int)> job = copy_counted_job(&copies, &calls);
        // Wrapping the job in std::function may already have copied it, so counting starts again
        // here and what follows is the pool's own doing.
        copies = 0;
        for (int round = 0; round < 20; ++round) {
            parallel_for_stats stats;
            pool.parallel_for(c.count, job, &stats);
            EXPECT_EQ(stats.items, c.count);
            EXPECT_EQ(stats.caller_items + stats.worker_items, c.count);
            if (c.count == 1) {
                EXPECT_EQ(stats.caller_items, 1) << "nothing left for a pool thread";
            }
        }
        EXPECT_EQ(calls.load(), 20 * c.count) << c.threads;
        EXPECT_EQ(copies.load(), 0) << c.threads;
    }
}

TEST(WorkerPool, NestedCallsOnTheSamePoolRunInlineInOrder) {
    worker_pool pool;
    pool.ensure_threads(3);
    std::atomic<int> total{0};
    // Failures inside items are gathered in an atomic and asserted once after the job, as the
    // items may run on several threads.
    std::atomic<int> bad{0};
    pool.parallel_for(16, [&](int) {
        const std::thread::id self = std::this_thread::get_id();
        // Needs no lock: the nested items run on the thread that issued them, so nobody else
        // touches this vector.
        std::vector<int> order;
        parallel_for_stats inner;
        pool.parallel_for(
            6,
            [&](int j) {
                if (std::this_thread::get_id() != self) bad.fetch_add(1);
                order.push_back(j);
                total.fetch_add(1);
            },
            &inner);
        if (order != std::vector<int>{0, 1, 2, 3, 4, 5}) bad.fetch_add(1);
        if (inner.items != 6 || inner.caller_items != 6 || inner.worker_items != 0) bad.fetch_add(1);
        pool.ensure_threads(50);  // ignored from inside a job
    });
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(total.load(), 16 * 6);
    // Still 3, which shows that the wish for 50 made inside the items had no effect.
    EXPECT_EQ(pool.thread_count(), 3);
}

TEST(WorkerPool, AnotherPoolFromInsideAJobIsDispatchedNormally) {
    worker_pool outer;
    worker_pool inner;
    outer.ensure_threads(2);
    inner.ensure_threads(2);
    std::atomic<int> total{0};
    // Up to three threads can issue a job on the inner pool at once. Each call's stats must
    // account for its own 50 items, whichever threads ran them, and 4 * 50 gives the total of 200.
    outer.parallel_for(4, [&](int) {
        parallel_for_stats stats;
        inner.parallel_for(50, [&](int) { total.fetch_add(1); }, &stats);
        EXPECT_EQ(stats.caller_items + stats.worker_items, 50);
    });
    EXPECT_EQ(total.load(), 200);
}

TEST(WorkerPool, OverridePoolIsPerThread) {
    // Taken before the override is set, so it refers to the shared pool and not to mine.
    worker_pool& global = worker_pool::instance();
    worker_pool mine;
    worker_pool::set_override_pool(&mine);
    EXPECT_EQ(&worker_pool::instance(), &mine);
    worker_pool* seen_elsewhere = nullptr;
    // The new thread has no override of its own and must get the shared pool. Joining first makes
    // the result safe to read.
    std::thread([&] { seen_elsewhere = &worker_pool::instance(); }).join();
    EXPECT_EQ(seen_elsewhere, &global);
    // Must be cleared before mine is destroyed, or instance() on this thread would refer to a dead
    // pool.
    worker_pool::set_override_pool(nullptr);
    EXPECT_EQ(&worker_pool::instance(), &global);
}

TEST(WorkerPool, StopThreadsThenStartAgain) {
    worker_pool pool;
    pool.ensure_threads(3);
    run_counted(pool, 40);
    pool.stop_threads();
    EXPECT_EQ(pool.started_thread_count(), 0);
    // After a stop, jobs still run to the end but on the caller alone, until ensure_threads is
    // called again.
    EXPECT_EQ(run_counted(pool, 40).worker_items, 0);
    pool.ensure_threads(2);
    EXPECT_EQ(pool.started_thread_count(), 2);
    EXPECT_EQ(run_counted(pool, 40).items, 40);
}

TEST(WorkerPool, SerialJobThatThrowsLeavesThePoolUsable) {
    worker_pool pool;
    // No threads were wished for, so item 1 throws on the calling thread and the exception reaches
    // the caller.
    EXPECT_THROW(pool.parallel_for(3, [](int i) { if (i == 1) throw std::runtime_error("x"); }),
                 std::runtime_error);
    // The thread is no longer marked as inside the job: this is dispatched, not nested.
    pool.ensure_threads(2);
    // ensure_threads is ignored inside a job, so reaching 2 proves that the mark was removed while
    // the exception passed through.
    EXPECT_EQ(pool.thread_count(), 2);
    EXPECT_EQ(run_counted(pool, 30).items, 30);
}

TEST(WorkerPool, HammeredFromSeveralThreadsWithNestedJobsAndChangingWishes) {
    worker_pool pool;
    std::atomic<long> total{0};
    std::atomic<int> bad{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&, t] {
            for (int round = 0; round < 40; ++round) {
                // Wishes run from 0 to 8 and change while other callers' jobs are in flight, hence
                // the bound of 8 started threads at the end.
                pool.ensure_threads((t + round) % 9);
                parallel_for_stats stats;
                pool.parallel_for(
                    1 + (round * 7 + t) % 33,
                    [&](int i) {
                        // Item i adds 100 itself and i % 5 through its nested job, so item 7 adds
                        // 102. The loop after the join adds up the same amounts serially.
                        pool.parallel_for(i % 5, [&](int) { total.fetch_add(1); });
                        total.fetch_add(100);
                    },
                    &stats);
                if (stats.caller_items + stats.worker_items != stats.items) bad.fetch_add(1);
            }
        });
    }
    // All callers must be done before total and bad are compared, and before those locals go out
    // of scope.
    for (std::thread& c : callers) c.join();
    long expected = 0;
    for (int t = 0; t < 4; ++t)
        for (int round = 0; round < 40; ++round) {
            const int count = 1 + (round * 7 + t) % 33;
            for (int i = 0; i < count; ++i) expected += 100 + i % 5;
        }
    EXPECT_EQ(total.load(), expected);
    EXPECT_EQ(bad.load(), 0);
    EXPECT_LE(pool.started_thread_count(), 8);
}

// Runs one short job whose items write plain ints, so a result the caller reads before a pool
// thread's write is visible shows up under the sanitizers; checks every index ran once on at most
// `wish` pool threads plus the caller, and that the stats match.
void run_short_job(worker_pool& pool, int wish, int count) {
    pool.ensure_threads(wish);
    std::vector<int> hits(static_cast<std::size_t>(count), 0);
    std::vector<std::thread::id> ran_on(static_cast<std::size_t>(count));
    parallel_for_stats stats;
    pool.parallel_for(
        count,
        [&](int i) {
            ++hits[static_cast<std::size_t>(i)];
            ran_on[static_cast<std::size_t>(i)] = std::this_thread::get_id();
        },
        &stats);
    // ASSERT leaves only this helper, not the test, so callers that loop have to look at
    // HasFatalFailure themselves.
    for (int i = 0; i < count; ++i) ASSERT_EQ(hits[static_cast<std::size_t>(i)], 1) << "item " << i << " of " << count;
    const std::set<std::thread::id> ids(ran_on.begin(), ran_on.end());
    // No more pool threads may join than there are items beyond the caller's first. With a wish of
    // 7 and 2 items that is min(7, 1) + 1 = 2 threads.
    const std::size_t allowed = static_cast<std::size_t>(std::min(std::clamp(wish, 0, 64), count - 1) + 1);
    EXPECT_LE(ids.size(), allowed) << "wish " << wish << ", " << count << " items";
    EXPECT_EQ(stats.items, count);
    EXPECT_EQ(stats.caller_items + stats.worker_items, count);
    // Compares the stats with the recorded thread ids, so this helper has to run on the thread
    // that issued the job.
    EXPECT_EQ(stats.caller_items,
              std::count(ran_on.begin(), ran_on.end(), std::this_thread::get_id()));
}

TEST(WorkerPool, ManyShortJobsWithChangingWishes) {
    // Threads woken for a larger job may still be on their way when the next, smaller one is
    // published; they must not join it. Small item counts leave most of them nothing to do.
    worker_pool pool;
    const int wishes[] = {7, 1, 3, 0, 7, 2, 5, 7};
    const int counts[] = {2, 3, 8, 17, 64, 5};
    for (int job = 0; job < 20000; ++job) {
        // The two tables differ in length, so a wish meets different counts; the pairing repeats
        // after 24 jobs.
        run_short_job(pool, wishes[job % 8], counts[job % 6]);
        if (testing::Test::HasFatalFailure()) return;
    }
}

// Threads that finished look for the next job awake for a while, then sleep; the caller waits for
// the last items awake, then asleep. Pauses between jobs and items' lengths on either side of
// that while take each way, and every hand-off between them.
TEST(WorkerPool, JobsAfterShortAndLongPausesWithShortAndLongItems) {
    using std::chrono::microseconds;
    const microseconds pauses[] = {microseconds{0}, microseconds{30}, microseconds{400}, microseconds{3000}};
    const microseconds lengths[] = {microseconds{0}, microseconds{40}, microseconds{600}};
    worker_pool pool;
    pool.ensure_threads(3);
    // Any one job may be finished by the caller before a pool thread arrives, so only the sum over
    // all 144 jobs has to show that they took part.
    int joined_jobs = 0;
    for (const microseconds pause : pauses) {
        for (const microseconds length : lengths) {
            for (int job = 0; job < 12; ++job) {
                std::this_thread::sleep_for(pause);
                std::vector<std::atomic<int>> hits(6);
                parallel_for_stats stats;
                pool.parallel_for(
                    6,
                    [&](int i) {
                        // The last item runs longest: the caller is the one left waiting for it.
                        if (i == 5) std::this_thread::sleep_for(length);
                        hits[static_cast<std::size_t>(i)].fetch_add(1);
                    },
                    &stats);
                for (int i = 0; i < 6; ++i) {
                    ASSERT_EQ(hits[static_cast<std::size_t>(i)].load(), 1)
                        << "item " << i << " after " << pause.count() << " us, items of " << length.count() << " us";
                }
                ASSERT_EQ(stats.caller_items + stats.worker_items, 6);
                if (stats.worker_items > 0) ++joined_jobs;
            }
        }
    }
    EXPECT_GT(joined_jobs, 0) << "the pool threads never took part";
}

TEST(WorkerPool, SeveralCallersIssueShortJobsAtOnce) {
    worker_pool pool;
    std::vector<std::thread> callers;
    std::atomic<int> bad{0};
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&, t] {
            for (int round = 0; round < 2000; ++round) {
                // Counts run from 2 to 32, so no job here takes the path of a single item run
                // directly on the caller.
                const int count = 2 + (round * 5 + t) % 31;
                std::vector<int> hits(static_cast<std::size_t>(count), 0);
                parallel_for_stats stats;
                pool.ensure_threads(1 + (round + t) % 7);
                // The vector belongs to one round of one caller. An item run twice, or handed to
                // another caller's job, would upset its counts.
                pool.parallel_for(count, [&](int i) { ++hits[static_cast<std::size_t>(i)]; }, &stats);
                if (std::count(hits.begin(), hits.end(), 1) != count) bad.fetch_add(1);
                if (stats.caller_items + stats.worker_items != count) bad.fetch_add(1);
            }
        });
    }
    for (std::thread& c : callers) c.join();
    EXPECT_EQ(bad.load(), 0);
    // The largest wish is 1 + 6 = 7, and threads are kept between jobs, so more than 7 would mean
    // that some were started needlessly.
    EXPECT_LE(pool.started_thread_count(), 7);
}

TEST(WorkerPool, StopAndRestartBetweenShortJobs) {
    worker_pool pool;
    int most_wished = 0;  // since the last stop: threads are kept, never restarted
    for (int cycle = 0; cycle < 60; ++cycle) {
        // The remainder applies to cycle * 5 before the 1 is added, so the wishes go 1, 6, 4, 2,
        // 7, 5, 3 and then repeat.
        const int wish = 1 + cycle * 5 % 7;
        most_wished = std::max(most_wished, wish);
        for (int job = 0; job < 10; ++job) {
            run_short_job(pool, wish, 2 + (cycle + job) % 20);
            if (testing::Test::HasFatalFailure()) return;
        }
        // Cycle 1 wishes for 6 and cycle 2 for 4, yet six threads stay started until the stop at
        // the end of cycle 3.
        EXPECT_EQ(pool.started_thread_count(), most_wished);
        if (cycle % 3 == 0) {
            pool.stop_threads();
            most_wished = 0;
            EXPECT_EQ(pool.started_thread_count(), 0);
            // A stop also resets the wish, so threads come back only through ensure_threads.
            EXPECT_EQ(pool.thread_count(), 0);
        }
    }
}

// A background job's items, each recording how often and where it ran (plain ints: a result read
// before a pool thread's write is visible shows up under the sanitizers).
struct background_record {
    // ran_on takes its size from hits, which works because members are initialised in the order
    // they are declared; hits has to stay first.
    explicit background_record(int count) : hits(static_cast<std::size_t>(count), 0), ran_on(hits.size()) {}
    std::vector<int> hits;
    std::vector<std::thread::id> ran_on;
    std::function<void(int)> job() {
        // The function holds a pointer to this record, so the record must stay alive and in place
        // until the job is finished.
        return [this](int i) {
            ++hits[static_cast<std::size_t>(i)];
            ran_on[static_cast<std::size_t>(i)] = std::this_thread::get_id();
        };
    }
    // Call it after finish_background and on the same thread: the plain counters are settled only
    // then, and caller_items is compared with the items that ran on the current thread.
    void expect_each_once_and(const parallel_for_stats& stats, std::size_t most_threads) const {
        for (std::size_t i = 0; i < hits.size(); ++i) ASSERT_EQ(hits[i], 1) << "background item " << i;
        const std::set<std::thread::id> ids(ran_on.begin(), ran_on.end());
        EXPECT_LE(ids.size(), most_threads);
        EXPECT_EQ(stats.items, static_cast<int>(hits.size()));
        EXPECT_EQ(stats.caller_items + stats.worker_items, stats.items);
        EXPECT_EQ(stats.caller_items, std::count(ran_on.begin(), ran_on.end(), std::this_thread::get_id()));
    }
};

TEST(WorkerPoolBackground, ItemsRunOnceBesideTheCallersJobsAndFinishWaitsForThem) {
    for (const int wish : {0, 1, 3, 7}) {
        for (const int count : {1, 2, 37, 400}) {
            worker_pool pool;
            pool.ensure_threads(wish);
            background_record record(count);
            // Kept in a named variable that lives until the job is finished, as are the other
            // background jobs in these tests.
            const std::function<void(int)> job = record.job();
            pool.start_background(count, job);
            // A single item may well have run by now, but the job counts as running until
            // finish_background has been called.
            EXPECT_TRUE(pool.background_running());
            // Foreground jobs meanwhile run whole, whatever the background threads are doing.
            for (int round = 0; round < 20; ++round) {
                const parallel_for_stats fg = run_counted(pool, 1 + round % 9);
                EXPECT_EQ(fg.caller_items + fg.worker_items, fg.items);
            }
            parallel_for_stats stats;
            pool.finish_background(&stats);
            EXPECT_FALSE(pool.background_running());
            SCOPED_TRACE(testing::Message() << "wish " << wish << ", " << count << " items");
            // The bound is the wished pool threads plus the caller, which may take leftover items
            // in finish_background.
            record.expect_each_once_and(stats, static_cast<std::size_t>(wish + 1));
            if (wish == 0) {
                EXPECT_EQ(stats.caller_items, count) << "no pool thread was wished for";
            }
        }
    }
}

TEST(WorkerPoolBackground, PoolThreadsTakeItemsBeforeTheFinishAndNoneWithoutAWish) {
    worker_pool pool;
    pool.ensure_threads(2);
    std::atomic<int> ran{0};
    const std::function<void(int)> job = [&](int) { ran.fetch_add(1); };
    pool.start_background(4, job);
    // Idle pool threads take the items without being asked again (bounded wait, no timing claim).
    for (int i = 0; i < 2000 && ran.load() < 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(ran.load(), 4) << "idle pool threads left the background items alone";
    parallel_for_stats stats;
    pool.finish_background(&stats);
    EXPECT_EQ(stats.worker_items, 4);

    // The two threads stay wished away rather than being given work: from here on the items have
    // to wait for the finish.
    pool.ensure_threads(0);
    ran = 0;
    pool.start_background(4, job);
    // Gives a pool thread time to take an item wrongly; without the pause the check could pass
    // merely because it came first.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ran.load(), 0) << "a pool thread took background items with none wished for";
    pool.finish_background(&stats);
    EXPECT_EQ(ran.load(), 4);
    EXPECT_EQ(stats.caller_items, 4);
}

TEST(WorkerPoolBackground, ABlockedItemHoldsUpNoForegroundJob) {
    worker_pool pool;
    pool.ensure_threads(3);
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<bool> blocked{false};
    const std::function<void(int)> job = [&](int i) {
        if (i != 0) return;
        // Set before the wait, so the test knows that a pool thread holds the item before it
        // issues foreground jobs.
        blocked = true;
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return release; });
    };
    pool.start_background(1, job);
    for (int i = 0; i < 2000 && !blocked.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(blocked.load());
    // Would never return if a foreground job waited for the background item.
    for (int round = 0; round < 50; ++round) run_counted(pool, 64);
    {
        // Setting the flag under the lock keeps the wake-up from falling between the item's check
        // and its sleep. It has to come before finish_background, which would otherwise wait for
        // an item that cannot end.
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    pool.finish_background();
    EXPECT_FALSE(pool.background_running());
}

TEST(WorkerPoolBackground, NestedJobsRunInlineAndStartsFinishAndDestructionAreSafe) {
    worker_pool pool;
    pool.ensure_threads(4);
    // A foreground job inside a background item runs on that thread, in order.
    std::vector<std::vector<int>> orders(16);
    const std::function<void(int)> nested = [&](int i) {
        pool.parallel_for(5, [&orders, i](int k) { orders[static_cast<std::size_t>(i)].push_back(k); });
    };
    pool.start_background(16, nested);
    pool.finish_background();
    for (const std::vector<int>& order : orders) EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));

    // Finishing with nothing started, an empty job, and a start while one runs: refused, on this
    // thread or another, and nothing of it runs.
    parallel_for_stats stats{1, 1, 1, 1.0};
    pool.finish_background(&stats);
    EXPECT_EQ(stats.items, 0);
    const std::function<void(int)> never = [](int) { ADD_FAILURE() << "refused background job ran an item"; };
    // A job of zero items reports a successful start, and the finish after it gives zero items.
    EXPECT_TRUE(pool.start_background(0, never));
    pool.finish_background(&stats);
    EXPECT_EQ(stats.items, 0);
    background_record first(50);
    const std::function<void(int)> first_job = first.job();
    ASSERT_TRUE(pool.start_background(50, first_job));
    // The start must be refused even if all 50 items have already run, because the first job has
    // not been finished yet.
    EXPECT_FALSE(pool.start_background(50, never));
    bool refused_elsewhere = false;
    std::thread([&] { refused_elsewhere = !pool.start_background(50, never); }).join();
    EXPECT_TRUE(refused_elsewhere);
    EXPECT_TRUE(pool.background_running());
    pool.finish_background(&stats);
    // Four pool threads plus this one give the bound of 5. The counts also show that the refused
    // starts did not disturb the first job.
    first.expect_each_once_and(stats, 5);

    // Stopping threads or destroying the pool finishes a job left running.
    std::atomic<int> ran{0};
    const std::function<void(int)> count_job = [&](int) { ran.fetch_add(1); };
    pool.start_background(30, count_job);
    // Returns only after the leftover items have run, so all 30 are counted without a
    // finish_background.
    pool.stop_threads();
    EXPECT_EQ(ran.load(), 30);
    {
        worker_pool other;
        other.ensure_threads(3);
        // The pool is destroyed at the end of this scope with the job still open. Its destructor
        // has to run the remaining items, which brings the count from 30 to 60.
        other.start_background(30, count_job);
    }
    EXPECT_EQ(ran.load(), 60);
}

TEST(WorkerPoolBackground, HammeredWithShortJobsChangingWishesAndRestarts) {
    worker_pool pool;
    for (int round = 0; round < 300; ++round) {
        pool.ensure_threads(round % 8);
        const int count = 1 + (round * 7) % 23;
        background_record record(count);
        const std::function<void(int)> job = record.job();
        pool.start_background(count, job);
        // These foreground jobs also change the wish through run_short_job while the background
        // job is open.
        for (int k = 0; k < round % 4; ++k) run_short_job(pool, (round + k) % 6, 1 + k * 3);
        if (round % 50 == 49) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        parallel_for_stats stats;
        pool.finish_background(&stats);
        SCOPED_TRACE(testing::Message() << "round " << round);
        // The bound is the wish at the time of the start. Round 9 starts with a wish of 1 and its
        // short job then asks for 3, yet the background items may use only two threads.
        record.expect_each_once_and(stats, static_cast<std::size_t>(round % 8 + 1));
        // Stops at rounds 96, 193 and 290, after which the next round has to start threads afresh.
        if (round % 97 == 96) pool.stop_threads();
    }
}

TEST(HardwareThreads, OverrideStandsInForTheMachine) {
    const int real = hardware_thread_count();
    EXPECT_GE(real, 1);
    set_hardware_thread_count_override(8);
    EXPECT_EQ(hardware_thread_count(), 8);
    // Zero takes the override away, as does the negative value below, so the test ends with the
    // machine's own count in force.
    set_hardware_thread_count_override(0);
    EXPECT_EQ(hardware_thread_count(), real);
    set_hardware_thread_count_override(-4);
    EXPECT_EQ(hardware_thread_count(), real);
}

}  // namespace
}  // namespace velmar::gamedev::core
