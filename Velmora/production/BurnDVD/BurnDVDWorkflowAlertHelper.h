#pragma once

#include <atomic>

// The end of one retry question: which button closed it. Made for each question; written on
// the main thread when the question ends, read by the production worker that waits for it.
class BurnDVDWorkflowAlertHelper
{
public:
    // Return codes of the question's buttons.
    static constexpr int defaultReturn = 1; // "Retry"
    static constexpr int alternateReturn = 0; // "Cancel", and a question closed otherwise

    // Keeps the code and marks the question as ended.
    void alertDidEnd(int returnCode)
    {
        m_returnCode = returnCode;
        m_alertReturn = true;
    }
    int returnCode() const { return m_returnCode; }
    bool alertReturn() const { return m_alertReturn; }

private:
    std::atomic<int> m_returnCode { alternateReturn };
    std::atomic<bool> m_alertReturn { false };
};
