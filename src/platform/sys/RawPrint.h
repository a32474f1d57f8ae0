#pragma once

// Raw print jobs through the local print system (CUPS): the bytes reach the
// printer as they are, with no driver in between, the way label printers
// take the command language they speak. The print server is the client
// library's own choice (CUPS_SERVER, client.conf, else the local scheduler);
// the system's default printer is never read nor changed.

#include <QByteArray>
#include <QList>
#include <QString>

enum class RawQueueState {
    Ready,        // the queue exists and accepts jobs
    Missing,      // no queue of that name, or no print server answers
    NotAccepting, // the queue exists but refuses new jobs
};

RawQueueState RawQueueStatus(const QString& queue);

// One job of one raw document, sent whole whatever its length. False, with
// the print server's reason in error, when the job was not taken.
bool PrintRaw(const QString& queue, const QString& title, const QByteArray& data, QString& error);

// A printer (queue) of the print system as a device: its name, its driver
// (the make and model the queue was set up with, empty when unknown) and its
// port (the device URI the queue prints to).
struct InstalledPrinter {
    QString name;
    QString driver;
    QString port;
};

// The printers and classes of the print server, in its order; empty when
// none is installed or no print server answers.
QList<InstalledPrinter> InstalledPrinters();
