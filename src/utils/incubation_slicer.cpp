#include "incubation_slicer.h"

#include <QQmlEngine>

IncubationSlicer::IncubationSlicer(QObject *parent) : QObject(parent)
{
    m_next.setSingleShot(true);
    m_next.setInterval(0); // after whatever else is waiting in the event loop
    connect(&m_next, &QTimer::timeout, this, &IncubationSlicer::runSlice);
}

void IncubationSlicer::install(QQmlEngine &engine)
{
    // A child of the engine: it is deleted with it, and its deletion detaches it first.
    engine.setIncubationController(new IncubationSlicer(&engine));
}

void IncubationSlicer::incubatingObjectCountChanged(int incubatingObjectCount)
{
    if (incubatingObjectCount > 0 && !m_next.isActive())
        m_next.start();
}

void IncubationSlicer::runSlice()
{
    incubateFor(kSliceMs);
    if (incubatingObjectCount() > 0)
        m_next.start();
}
