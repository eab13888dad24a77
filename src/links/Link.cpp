/*
 * Gives links their default pause by forwarding to the platform Delay.
 */
#include "links/Link.h"

#include "platform/Delay.h"

void LinkDelay(int ms)
{
    Delay(ms);
}
