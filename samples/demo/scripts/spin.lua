-- Behaviour script of the crate (a "LuaScript" behaviour): turns it about the vertical axis
-- and lifts it up and down. The values of "public" are edited on the editor's Behaviors page.
public = {
	speed = 1.5,
	lift = 2.5
}

local frame = 0
local base = nil

function onSceneUpdate(object)
	if frame == 0 then
		base = getPosition(object)
		print("spin.lua: " .. getName(object) .. " starts turning")
	end
	frame = frame + 1
	rotate(object, vec3(0, 0, 1), public.speed)
	setPosition(object, base + vec3(0, 0, public.lift * (1 - math.cos(frame * 0.05))))
end
