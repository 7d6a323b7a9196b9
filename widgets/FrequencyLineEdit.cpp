#include "FrequencyLineEdit.h"

#include <QDoubleValidator>
#include <QLocale>

namespace {
// The double check in the validator's locale, then a parse in the application's locale: a text
// that only the former can read is not yet acceptable.
class MHzValidator final : public QDoubleValidator
{
public:
    MHzValidator(double bottom, double top, QObject *parent) : QDoubleValidator{bottom, top, 6, parent} {}

    State validate(QString &input, int &pos) const override
    {
        auto const state = QDoubleValidator::validate(input, pos);
        if (state != Acceptable)
            return state;
        bool ok = false;
        (void)QLocale{}.toDouble(input, &ok);
        return ok ? Acceptable : Intermediate;
    }
};
} // namespace

FrequencyLineEdit::FrequencyLineEdit(QWidget *parent) : QLineEdit{parent}
{
    // 2^64 / 10^7 and 2^63 / 10^7 below: the ranges the frequency types can hold, in MHz
    setValidator(new MHzValidator{0., 1844674407370.955, this});
}

Radio::Frequency FrequencyLineEdit::frequency() const { return Radio::frequency(text(), 6); }

void FrequencyLineEdit::frequency(Radio::Frequency f) { setText(Radio::frequency_MHz_string(f)); }

FrequencyDeltaLineEdit::FrequencyDeltaLineEdit(QWidget *parent) : QLineEdit{parent}
{
    setValidator(new MHzValidator{-922337203685.4775, 922337203685.4775, this});
}

Radio::FrequencyDelta FrequencyDeltaLineEdit::frequency_delta() const { return Radio::frequency_delta(text(), 6); }

void FrequencyDeltaLineEdit::frequency_delta(Radio::FrequencyDelta d) { setText(Radio::frequency_MHz_string(d)); }
