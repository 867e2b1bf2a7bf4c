-- Scene script of the sample level: the ball circles the walker and the chime plays once.
local frame = 0

function onSceneUpdate()
	if frame == 0 then
		print("main.lua: the sample scene is running")
		playSound(getObject("Chime"))
	end
	frame = frame + 1
	local angle = frame * 0.02
	setPosition(getObject("Ball"), vec3(40 * math.cos(angle), 40 * math.sin(angle), 15))
end
