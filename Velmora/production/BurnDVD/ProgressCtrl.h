#pragma once

#include <atomic>

// A progress holder: work done so far (finished, the parts before; current, the part under
// way) over the whole (total), and a cancel request. One thread may write while another
// reads; every value is atomic on its own.
class ProgressCtrl
{
public:
    double total() const { return m_total; }
    void setTotal(double total) { m_total = total; }
    double finished() const { return m_finished; }
    void setFinished(double finished) { m_finished = finished; }
    double current() const { return m_current; }
    void setCurrent(double current) { m_current = current; }
    bool isCancelled() const { return m_isCancelled; }
    void setIsCancelled(bool cancelled) { m_isCancelled = cancelled; }

    // (current + finished) / max(total, 0.1), clamped as the progress window's bar is:
    // 0 when not above 0 (NaN too), at most 0.99.
    double progress() const;
    // Sets isCancelled.
    void cancel() { m_isCancelled = true; }

private:
    std::atomic<double> m_total { 0 };
    std::atomic<double> m_finished { 0 };
    std::atomic<double> m_current { 0 };
    std::atomic<bool> m_isCancelled { false };
};
