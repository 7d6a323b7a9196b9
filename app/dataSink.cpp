// The audio sink of the main window: after every block the detector writes, the spectrum step
// feeds the level meter and the waterfall, and then hands the sample count to decode scheduling.
#include "Detector.h"
#include "SpectrumStep.h"
#include "UI_Constructor.h"
#include "WideGraph.h"
#include "dec_data.h"
#include "ui_mainwindow.h"

void UI_Constructor::prepareSpectrumStep()
{
    m_spectrumStep = OwnedBy<SpectrumStep>{new SpectrumStep(dec_data), [](SpectrumStep *p) { delete p; }};
    m_spectrumStep->setSignalMeter(ui->signal_meter_widget);
    m_spectrumStep->setWideGraph(m_wideGraph);
    m_spectrumStep->setDecode([this](int k) { decode(k); });
}

void UI_Constructor::dataSink(qint64 frames)
{
    if (!m_spectrumStep)
        return;
    m_spectrumStep->setPeriodSeconds(m_TRperiod);
    m_spectrumStep->setCurrentSubmode(m_nSubMode);
    m_spectrumStep->setMonitoring(m_monitoring);
    m_spectrumStep->setBufferLock(m_detector ? m_detector->getMutex() : nullptr);
    (*m_spectrumStep)(frames);
}
