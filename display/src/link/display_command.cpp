#include "link/display_command.h"

#include "base/kelm_codepage.h"
#include "base/kelm_exception.h"
#include "base/kelm_miscexceptions.h"

#include <exception>

namespace Display {

Command::~Command() = default;

void Command::run()
{
    try {
        execute();
    } catch (const kelm::OperationAbortedException& e) {
        setError(Error{Error::Aborted, e.message()});
    } catch (const kelm::Exception& e) {
        setError(Error{Error::Failed, e.message()});
    } catch (const std::exception& e) {
        setError(Error{Error::Failed, kelm::String(kelm::AnsiToWide(e.what()))});
    } catch (...) {
        setError(Error{Error::Failed, {}});
    }
}

} // namespace Display
