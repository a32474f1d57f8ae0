/*
 * Gives every caller the same registry, built on first use.
 */
#include "masterdata/common/ServiziAnagrafiche.h"

TServiziAnagrafiche& ServiziAnagrafiche()
{
    static TServiziAnagrafiche servizi;
    return servizi;
}
