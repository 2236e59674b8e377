#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

// The jobs of one production run's encoding and what may run side by side: each job thread
// calls work(), which takes the first queued job that may start now, runs it without any
// lock held, and goes on until nothing is queued and no job runs any more (a running job may
// post another). A multiplexer run does not start while another one runs (their pictures
// share names in the work folder); every other job starts as soon as a job thread is free.
//
// Threads: post and work from any thread; the job threads are the caller's.
class MakeDVDJobQueue
{
public:
    struct Job
    {
        std::function<void()> run;
        bool multiplexer = false; // a multiplexer run
    };

    void post(Job job);
    // Runs jobs until the queue is empty and no job runs; returns then.
    void work();

private:
    bool mayStart(const Job &job) const;

    std::mutex m_mutex; // the fields below
    std::condition_variable m_changed;
    std::deque<Job> m_queue;
    int m_running = 0;
    bool m_multiplexerRunning = false;
};
