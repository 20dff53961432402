#pragma once
// The exceptions of XML and file input and output. The message is wide text; what() gives it in
// the system code page (UTF-8 here).

#include <stdexcept>
#include <string>

class NMException : public std::runtime_error
{
public:
    explicit NMException(const std::wstring& message);
    NMException(const NMException& other) = default;
    NMException& operator=(const NMException& other) = default;
    ~NMException() override;

    const std::wstring& getMessage() const { return message; }
    const char* what() const noexcept override;

protected:
    // For subclasses that put more in front of the message after construction.
    void setMessage(const std::wstring& text);

private:
    std::wstring message;
    std::string narrowMessage;
};

// Failed file output (and the marker database's errors).
class IOException : public NMException
{
public:
    explicit IOException(const std::wstring& message) : NMException(message) {}
};
