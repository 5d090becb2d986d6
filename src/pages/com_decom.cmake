target_sources(quarnel_pages PRIVATE com_decom.cpp com_decom.h)
