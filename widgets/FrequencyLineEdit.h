#pragma once
// Line edits that show a frequency or a frequency difference as MHz text (six decimals) and
// expose it in hertz through their user property, so item delegates move cell values through
// them.
#include "Radio.h"

#include <QLineEdit>

class FrequencyLineEdit final : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(Radio::Frequency frequency READ frequency WRITE frequency USER true)

public:
    explicit FrequencyLineEdit(QWidget *parent = nullptr);

    // The text in hertz; a text that does not parse gives 0.
    Radio::Frequency frequency() const;
    void frequency(Radio::Frequency);
};

class FrequencyDeltaLineEdit final : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(Radio::FrequencyDelta frequency_delta READ frequency_delta WRITE frequency_delta USER true)

public:
    explicit FrequencyDeltaLineEdit(QWidget *parent = nullptr);

    Radio::FrequencyDelta frequency_delta() const;
    void frequency_delta(Radio::FrequencyDelta);
};
