#include "foundation/NMException.h"

#include "foundation/StringUtils.h"

NMException::NMException(const std::wstring& text)
    : std::runtime_error(std::string())
{
    setMessage(text);
}

NMException::~NMException() = default;

void NMException::setMessage(const std::wstring& text)
{
    message = text;
    // Converted at once so that what() stays a plain read, safe from any thread.
    narrowMessage = toNarrow(text);
}

const char* NMException::what() const noexcept
{
    return narrowMessage.c_str();
}
