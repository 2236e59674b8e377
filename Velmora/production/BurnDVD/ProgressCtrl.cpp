#include "production/BurnDVD/ProgressCtrl.h"

#include "production/BurnDVD/BurnDVDProgressWindow.h"

#include <algorithm>

namespace {

// The smallest whole: a total of 0 (or below) is not divided by.
constexpr double kSmallestTotal = 0.1;

} // namespace

double ProgressCtrl::progress() const
{
    const double whole = std::max(m_total.load(), kSmallestTotal);
    return BurnDVDProgressWindow::clampedProgress((m_current + m_finished) / whole);
}
