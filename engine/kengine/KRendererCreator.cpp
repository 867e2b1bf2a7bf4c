/*
 * Pairs a renderer's name with the function that builds new instances of it.
 */
#include "KRendererCreator.h"

KRendererCreator::KRendererCreator(const char* name, KRendererCreateFunction function)
    : m_name(name), m_function(function)
{
}

KRenderer* KRendererCreator::getNewRenderer() const
{
    return m_function ? m_function() : nullptr;
}
