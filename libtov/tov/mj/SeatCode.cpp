/*
 * Range checks come before the arithmetic, so results stay within 0 to 259.
 */
#include "tov/mj/SeatCode.h"

namespace tov::mj {

int seatFromCode(std::string_view code)
{
    if (code.size() != 2)
        return -1;
    const char letter = code[0];
    const char digit = code[1];
    if (letter < 'A' || letter > 'Z' || digit < '0' || digit > '9')
        return -1;
    // "C2" gives 2 + 26 * 2 = 54.
    return (letter - 'A') + 26 * (digit - '0');
}

} // namespace tov::mj
