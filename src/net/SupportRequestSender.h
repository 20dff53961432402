// The interface through which the support dialog sends one support request or crash report.
// The network layer implements it; the application installs one when a service is configured.
#pragma once

#include <QString>

class SupportRequestSender
{
public:
    struct Request {
        QString name;            // trimmed
        QString email;           // trimmed
        QString message;         // as typed
        QString settingsFile;
        QString logFile;
        QString crashReportFile; // empty in support mode
        bool crashReport = false;
    };
    virtual ~SupportRequestSender() = default;
    // GUI thread. Sends and waits (processing events); an empty text on success, else what went
    // wrong, never empty on failure.
    virtual QString send(const Request& request) = 0;
};
