#pragma once
// Validators of the settings dialog, its add dialogs and the log-contact dialog: callsigns and
// Maidenhead grid locators. Both show their input in upper case.
#include <QRegularExpression>
#include <QValidator>

class CallsignValidator final : public QValidator
{
public:
    // Letters and digits; with allow_compound also up to two slashes (K1ABC/P).
    explicit CallsignValidator(QObject *parent = nullptr, bool allow_compound = true);
    State validate(QString &input, int &pos) const override;

private:
    QRegularExpression re_;
};

namespace Maidenhead {

namespace detail {
// The shared rule: pairs of field letters A-R, square digits, subsquare letters A-X, digits,
// letters A-X, digits. A character that does not fit at or after the cursor may still be typed
// over (intermediate); one before the cursor makes the text invalid.
QValidator::State validate(QString &input, int pos, int min_pairs, int max_pairs);
} // namespace detail

// A locator of MIN to MAX character pairs.
template <int MIN, int MAX>
class Validator final : public QValidator
{
    static_assert(MIN >= 1 && MIN <= MAX && MAX <= 6, "a locator has 1 to 6 character pairs");

public:
    explicit Validator(QObject *parent = nullptr) : QValidator{parent} {}
    State validate(QString &input, int &pos) const override { return detail::validate(input, pos, MIN, MAX); }
};

} // namespace Maidenhead
