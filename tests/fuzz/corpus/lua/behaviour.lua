public = { speed = 2, name = "crate" }
local turned = 0
function onSceneUpdate(object)
  turned = turned + public.speed
  if turned > 360 then turned = turned - 360 end
end
