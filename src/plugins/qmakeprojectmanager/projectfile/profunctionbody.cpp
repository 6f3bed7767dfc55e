/*
 * Each body holds one counted reference to its block, so copies share the block.
 */
#include "profunctionbody.h"

#include "profile.h"

ProFunctionBody::ProFunctionBody(ProFile *pro, int position)
    : m_pro(pro), m_position(position)
{
    // Needs a non-null pro.
    m_pro->ref();
}

ProFunctionBody::ProFunctionBody(const ProFunctionBody &other)
    : m_pro(other.m_pro), m_position(other.m_position)
{
    m_pro->ref();
}

ProFunctionBody &ProFunctionBody::operator=(const ProFunctionBody &other)
{
    if (this != &other) {
        // If both bodies share one block, its count rises by one and falls back.
        other.m_pro->ref();
        m_pro->deref();
        m_pro = other.m_pro;
        m_position = other.m_position;
    }
    return *this;
}

ProFunctionBody::~ProFunctionBody()
{
    m_pro->deref();
}
