target_sources(quarnel_pages PRIVATE about.cpp about.h)
